// What the favourites files keep: lines the user did not touch come back
// byte for byte, and a folder whose name holds a line break is never written
// to them nor to the timer settings.

#include "app/shell.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vellicor;
using platform::Answer;
using platform::fake::Box;

namespace {

struct Started {
    Started()
    {
        f.addPicture(QStringLiteral("a.jpg"));
        f.setSettings("5", "0", "1");
        form1 = &f.startShown();
        form1->activateWindow();
        [this] { QVERIFY(QTest::qWaitForWindowActive(form1)); }();
    }
    QStringList titles() const
    {
        QStringList t;
        for (const Box &b : f.fakes.dialogs.boxes)
            t << b.title;
        return t;
    }
    // Favorites > Add Current Folder To Favorites, or > Open Favorites.
    void add() { test::chooseMenuItem(*form1, form1->Favorites, Qt::Key_A, {0}); }
    void open() { test::chooseMenuItem(*form1, form1->Favorites, Qt::Key_A, {1}); }

    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
};

} // namespace

class TestFavoriteLines : public QObject {
    Q_OBJECT

private slots:
    void removalKeepsTheBytesOfOtherLines_data();
    void removalKeepsTheBytesOfOtherLines();
    void folderWithALineBreakIsNeverWritten();
};

void TestFavoriteLines::removalKeepsTheBytesOfOtherLines_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QList<QByteArray>>("left");     // what the file may hold after
    const QByteArray latin1 = "/home/J\xF6rg\r\n";   // Jörg in Latin-1
    const QByteArray utf8 = "/home/J\xC3\xB6rg\r\n"; // Jörg in UTF-8
    const QByteArray other = "/home/J\xFCrg\r\n";    // Jürg in Latin-1
    const QByteArray zz = "/home/zz\r\n";            // it had a bare LF
    QTest::newRow("another entry removed")
        << QStringLiteral("/home/zz") << QList<QByteArray>{latin1 + utf8 + other};
    QTest::newRow("the UTF-8 one removed")
        << QStringLiteral("/home/J\u00F6rg") << QList<QByteArray>{latin1 + zz + other};
    // Both Latin-1 lines show the same stand-in character for their odd
    // byte: the highlighted one goes, the other stays.
    QTest::newRow("a Latin-1 one removed")
        << (QStringLiteral("/home/J") + QChar(0xFFFD) + QStringLiteral("rg"))
        << QList<QByteArray>{zz + utf8 + other, latin1 + zz + utf8};
}

void TestFavoriteLines::removalKeepsTheBytesOfOtherLines()
{
    QFETCH(QString, removed);
    QFETCH(QList<QByteArray>, left);
    Started s;
    s.f.setData(QStringLiteral("favorites.txt"),
                "/home/J\xF6rg\r\n/home/zz\n/home/J\xC3\xB6rg\r\n/home/J\xFCrg\r\n");
    s.open();
    ui::Form2 &form2 = s.f.program->forms.form2();
    QTRY_VERIFY(form2.isVisible());
    QCOMPARE(form2.List1->count(), 4);
    const auto found = form2.List1->findItems(removed, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    test::clickRow(*form2.List1, form2.List1->row(found.first()));
    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(form2.Command2, Qt::LeftButton);
    QCOMPARE(s.titles(), QStringList{QStringLiteral("DELETE")});
    const QByteArray after = s.f.data(QStringLiteral("favorites.txt"));
    QVERIFY2(left.contains(after), after.toPercentEncoding().constData());
    QCOMPARE(s.f.data(QStringLiteral("FavTemp.txt")), after);
    QCOMPARE(form2.List1->count(), 3);
}

// The folder "a<LF>b" is shown in the folder list and moved to by a double
// click; neither the favourites nor the timer settings take it.
void TestFavoriteLines::folderWithALineBreakIsNeverWritten()
{
    Started s;
    const QString odd = s.f.pictures() + QStringLiteral("/a\nb");
    QVERIFY(QDir().mkpath(odd));
    s.f.addPicture(QStringLiteral("a\nb/in.jpg"));
    ui::FolderList &dirs = *s.form1->Dir1;
    dirs.refresh();
    int row = -1;
    for (int i = 0; i < dirs.entryCount(); ++i) {
        if (dirs.entryPath(i) == odd)
            row = i;
    }
    QVERIFY(row >= 0);
    test::doubleClickRow(dirs, row);
    QTRY_COMPARE(dirs.path(), odd);
    QTRY_COMPARE(s.form1->File1->count(), 1);

    const QByteArray favourites = s.f.pictures().toUtf8() + "\r\n";
    s.f.setData(QStringLiteral("favorites.txt"), favourites);
    const QByteArray timer = s.f.data(QStringLiteral("WallPaperTimer.txt"));
    s.add();
    QTRY_COMPARE(s.titles(), QStringList{QStringLiteral("FAVORITES")});
    QCOMPARE(s.f.fakes.dialogs.boxes[0].text,
             textfile::lineBreakRefusal(odd, QStringLiteral("favorites.txt")));
    QCOMPARE(s.f.data(QStringLiteral("favorites.txt")), favourites);

    // A delay chosen from the list saves the settings with the folder.
    test::chooseEntry(*s.form1->Combo1, 9);
    QTRY_COMPARE(s.titles().size(), 2);
    QCOMPARE(s.titles()[1], QStringLiteral("SETTINGS NOT SAVED"));
    QCOMPARE(s.f.fakes.dialogs.boxes[1].text,
             textfile::lineBreakRefusal(odd, QStringLiteral("WallPaperTimer.txt")));
    QCOMPARE(s.f.data(QStringLiteral("WallPaperTimer.txt")), timer);

    // Nor does the way out, which saves the settings too.
    ShutDown(*s.f.program);
    QCOMPARE(s.f.data(QStringLiteral("WallPaperTimer.txt")), timer);
    QCOMPARE(s.titles().size(), 2);
    QCOMPARE(s.f.fakes.tray.notes.size() + s.f.fakes.dialogs.notices.size(), 1);
}

QTEST_MAIN(TestFavoriteLines)
#include "tst_favoritelines.moc"
