#include "app/shell.h"
#include "browse/preview.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "state/textfile.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/label.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

using namespace vellicor;
using test::ProgramFixture;

namespace {

// Runs n ticks of the rotation timer and returns the wallpapers set meanwhile.
QStringList tick(ProgramFixture &f, int n)
{
    const qsizetype before = f.fakes.wallpaper.set.size();
    for (int i = 0; i < n; ++i)
        rotation::Timer1_Timer(*f.program);
    return f.wallpapers().mid(before);
}

// A photograph-like JPEG of some kilobytes: cut in half, its header is whole
// and its image data stops in the middle.
QByteArray noiseJpeg()
{
    QImage image(160, 120, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 90);
    return bytes;
}

// Gives the file a modification time a moment before the program's clock.
void writtenJustBefore(const QString &path, const QDateTime &now)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(now.addMSecs(-1500), QFileDevice::FileModificationTime));
}

} // namespace

class TestRotation : public QObject {
    Q_OBJECT

private slots:
    // Each row: pictures, settings, the stored position (or none), then the
    // wallpapers of start-up and three changes, and the position file after.
    void rotation_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("index");   // "none": a fresh data folder
        QTest::addColumn<QByteArray>("exclude"); // content of the exclude list
        QTest::addColumn<QList<int>>("random");  // the draws of the generator
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("indexAfter");

        const QStringList abc{"a.jpg", "b.jpg", "c.jpg"};
        QTest::newRow("list order wraps")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray() << QList<int>{}
            << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("fresh data folder starts with the second")
            << abc << QByteArray("1") << QByteArray("none") << QByteArray() << QList<int>{}
            << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("excluded picture is skipped")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray("\r\nB.JPG\r\n")
            << QList<int>{} << QStringList{"c.jpg", "a.jpg", "c.jpg", "a.jpg"} << QByteArray(" 1 \r\n");
        QTest::newRow("a name excludes every path containing it")
            << QStringList{"A.JPG", "banana.jpg", "c.jpg"} << QByteArray("1") << QByteArray("0\r\n")
            << QByteArray("a.jpg\r\n") << QList<int>{}
            << QStringList{"c.jpg", "c.jpg", "c.jpg", "c.jpg"} << QByteArray(" 3 \r\n");
        QTest::newRow("random order over two alternates")
            << QStringList{"a.jpg", "b.jpg"} << QByteArray("0") << QByteArray("1\r\n") << QByteArray()
            << QList<int>{0, 0, 0, 0} << QStringList{"a.jpg", "b.jpg", "a.jpg", "b.jpg"}
            << QByteArray(" 1 \r\n");
        QTest::newRow("random order over one picture ends")
            << QStringList{"a.jpg"} << QByteArray("0") << QByteArray("1\r\n") << QByteArray()
            << QList<int>{} << QStringList{"a.jpg", "a.jpg", "a.jpg", "a.jpg"} << QByteArray(" 0 \r\n");
        QTest::newRow("order 7 neither draws nor advances")
            << abc << QByteArray("7") << QByteArray("2\r\n") << QByteArray() << QList<int>{}
            << QStringList{"c.jpg", "c.jpg", "c.jpg", "c.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("a position too large for a number counts as the default")
            << abc << QByteArray("1") << QByteArray("100000000000000000000\r\n") << QByteArray()
            << QList<int>{} << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("a negative position counts as the default")
            << abc << QByteArray("1") << QByteArray("-5\r\n") << QByteArray()
            << QList<int>{} << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("an order too large for a number neither draws nor advances")
            << abc << QByteArray("100000000000000000000") << QByteArray("2\r\n") << QByteArray()
            << QList<int>{} << QStringList{"c.jpg", "c.jpg", "c.jpg", "c.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("every picture excluded shows nothing")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray(".jpg\r\n") << QList<int>{}
            << QStringList{} << QByteArray("1\r\n");
    }
    void rotation()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, index);
        QFETCH(QByteArray, exclude);
        QFETCH(QList<int>, random);
        ProgramFixture f;
        for (const QString &p : pictures)
            f.addPicture(p);
        f.setSettings("1", "2", order);
        if (index != "none")
            f.setData("WallPaperIndex.txt", index);
        if (!exclude.isEmpty())
            f.setData("Exclude.txt", exclude);
        f.fakes.random.script.assign(random.begin(), random.end());
        f.start();
        tick(f, 3);
        QTEST(f.wallpapers(), "shown");
        QTEST(f.data("WallPaperIndex.txt"), "indexAfter");
        // Each change told the setter ahead of time the picture the next one set.
        const QStringList set = f.fakes.wallpaper.set;
        const QStringList ahead = f.fakes.wallpaper.prefetched;
        QCOMPARE(ahead.size(), set.size());
        for (qsizetype i = 1; i < set.size(); ++i)
            QCOMPARE(ahead[i - 1], set[i]);
    }

    void countdownAfterStart()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.addPicture("sunset.jpg");
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        QCOMPARE(form1.windowTitle(), QString("(5) VELLICOR - sunset.jpg  - Images are shown in order"));
        QCOMPARE(form1.Label12->caption(), QString("5 minutes"));
        QCOMPARE(form1.Label2->caption(), QString("Your Desktop Wallpaper will change\r every 5  minutes"));
        QCOMPARE(form1.Combo2->currentText(), QString("Minutes"));
        QCOMPARE(form1.Timer1->interval(), 60000);
        QVERIFY(form1.Timer1->isActive());
        tick(f, 4);
        QCOMPARE(form1.windowTitle(), QString("(1) VELLICOR - sunset.jpg  - Images are shown in order"));
        QCOMPARE(form1.Label12->caption(), QString("1 minute"));
        QCOMPARE(tick(f, 1), QStringList{"a.jpg"});
        QVERIFY(form1.windowTitle().startsWith("(5) VELLICOR - a.jpg"));
    }

    void doubleClickPicksAtOnceAndRestartsTheCount()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            f.addPicture(p);
        f.setSettings("5", "2", "1");
        ui::Form1 &form1 = f.start();
        tick(f, 1); // the count now stands at 3 of 5
        QVERIFY(form1.windowTitle().startsWith("(4)"));
        form1.File1->setListIndex(3);
        rotation::File1_DblClick(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("d.jpg"));
        QVERIFY(form1.windowTitle().startsWith("(5)"));
        QCOMPARE(tick(f, 4), QStringList{});
        QCOMPARE(tick(f, 1), QStringList{"b.jpg"});
    }

    void doubleClickInAListOfOne()
    {
        ProgramFixture f;
        f.addPicture("only.jpg");
        f.setSettings("1", "2", "1");
        ui::Form1 &form1 = f.start();
        form1.File1->setListIndex(0);
        rotation::File1_DblClick(*f.program);
        QCOMPARE(tick(f, 2), (QStringList{"only.jpg", "only.jpg"}));
    }

    void changeNowButtonWraps()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("5", "1", "1");
        f.setData("WallPaperIndex.txt", "2\r\n");
        ui::Form1 &form1 = f.start(); // shows c.jpg, the last
        QCOMPARE(f.wallpapers(), QStringList{"c.jpg"});
        rotation::ChangeToNextPicture(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("a.jpg"));
        QCOMPARE(form1.File1->fileName(), QString("a.jpg"));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 1 \r\n"));
        rotation::ChangeToNextPicture(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("b.jpg"));
    }

    void emptyFolderThenAFolderWithPictures()
    {
        ProgramFixture f;
        f.setSettings("1", "2", "1");
        ui::Form1 &form1 = f.start();
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        QVERIFY(form1.Timer1->isActive());
        QCOMPARE(tick(f, 2), QStringList{});
        const QString other = f.home.path() + "/other";
        QDir().mkpath(other);
        f.addPicture("a.jpg");
        QFile::rename(f.picture("a.jpg"), other + "/a.jpg");
        QVERIFY(form1.Dir1->setPath(other));
        QVERIFY(!form1.Label6->isVisibleTo(&form1));
        QCOMPARE(tick(f, 1), QStringList{"a.jpg"});
    }

    // A stored folder that is missing (a drive not mounted yet) is kept in the
    // file; the rotation runs elsewhere meanwhile and goes back when it returns.
    void missingFolderIsKeptAndTakenUpAgain()
    {
        ProgramFixture f;
        const QString drive = f.home.path() + "/drive";
        f.setData("WallPaperTimer.txt", "3\r\n" + drive.toUtf8() + "\r\n3\r\n1\r\n");
        const QByteArray stored = f.data("WallPaperTimer.txt");
        ui::Form1 &form1 = f.start();
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        QVERIFY(f.wallpapers().isEmpty());
        QCOMPARE(f.program->state.DelayTicks, qint16(3));
        QCOMPARE(f.program->state.DelayUnit, QString("1"));
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(drive));
        ShutDown(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt"), stored);

        f.program = std::make_unique<Program>(f.fakes.services());
        ui::Form1 &again = f.start();
        QDir().mkpath(drive);
        f.addPicture("a.jpg");
        QFile::rename(f.picture("a.jpg"), drive + "/a.jpg");
        f.program->folderWatch.watch(drive, 10); // instead of a minute
        QTRY_COMPARE(again.Dir1->path(), drive);
        QCOMPARE(again.Text1->text(), drive);
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});
    }

    // A drive mounted later: the missing folder is taken up as soon as the
    // mount table changes, not only at the next look a minute later.
    void missingFolderReturnsWhenADriveIsMounted()
    {
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        ProgramFixture f;
        QTemporaryDir drive;    // where the drive is mounted
        QTemporaryDir contents; // what is on it
        QVERIFY(QDir().mkpath(contents.path() + "/pictures"));
        f.addPicture("a.jpg");
        QVERIFY(QFile::rename(f.picture("a.jpg"), contents.path() + "/pictures/a.jpg"));
        const QString stored = drive.path() + "/pictures";
        f.setData("WallPaperTimer.txt", "3\r\n" + stored.toUtf8() + "\r\n3\r\n1\r\n");
        ui::Form1 &form1 = f.start();
        QVERIFY(f.wallpapers().isEmpty());
        const QByteArray target = QFile::encodeName(drive.path());
        if (::mount(QFile::encodeName(contents.path()).constData(), target.constData(), nullptr,
                    MS_BIND, nullptr) != 0)
            QSKIP("bind mounts are not allowed here");
        const auto unmount = qScopeGuard([&] { ::umount2(target.constData(), MNT_DETACH); });
        QTRY_COMPARE(form1.Dir1->path(), stored);
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});
    }

    // Delays the rotation cannot count down run on 2 in memory; the file keeps
    // the user's line until the user chooses another delay.
    void unusableStoredDelay_data()
    {
        QTest::addColumn<QByteArray>("delay");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-5");
        QTest::newRow("too large") << QByteArray("86400");
        QTest::newRow("huge") << QByteArray("100000000000000000000");
        QTest::newRow("not a number") << QByteArray("soon");
    }
    void unusableStoredDelay()
    {
        QFETCH(QByteArray, delay);
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg"})
            f.addPicture(p);
        f.setSettings(delay, "2", "1");
        const QByteArray stored = f.data("WallPaperTimer.txt");
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.program->state.DelayTicks, qint16(2));
        QCOMPARE(form1.Combo1->currentText(), QString("2"));
        QCOMPARE(form1.Label2->caption(),
                 QString("Your Desktop Wallpaper will change\r every 2  seconds"));
        QCOMPARE(tick(f, 2), QStringList{"a.jpg"}); // it counts down, and changes
        ShutDown(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt"), stored);
    }

    void choosingADelayAppliesItAtOnce()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg"})
            f.addPicture(p);
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown();
        const qsizetype before = f.fakes.wallpaper.set.size();
        test::chooseEntry(*form1.Combo1, 14);
        QCOMPARE(f.data("WallPaperTimer.txt"),
                 "15\r\n" + f.pictures().toUtf8() + "\r\n15\r\n1\r\n");
        QCOMPARE(f.fakes.wallpaper.set.size(), before + 1);
        QVERIFY(form1.windowTitle().startsWith("(15)"));
        QCOMPARE(form1.Label12->caption(), QString("15 minutes"));
    }

    // A stored folder named in another encoding (Latin-1) cannot be opened,
    // so the rotation waits for it; choosing a delay writes the new delay and
    // keeps that line's bytes.
    void choosingADelayKeepsTheStoredFolderBytes()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        const QByteArray folder = QFile::encodeName(f.home.path()) + "/caf\xe9";
        f.setData("WallPaperTimer.txt", "5\r\n" + folder + "\r\n5\r\n1\r\n");
        ui::Form1 &form1 = f.startShown();
        test::chooseEntry(*form1.Combo1, 14);
        QCOMPARE(f.data("WallPaperTimer.txt"), "15\r\n" + folder + "\r\n15\r\n1\r\n");
        ShutDown(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt"), "15\r\n" + folder + "\r\n15\r\n1\r\n");
    }

    // Text and entry of the delay list agree, so an arrow key steps from the
    // delay shown, and leaving a box applies nothing.
    void arrowKeysStepFromTheDelayShown()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown();
        QCOMPARE(form1.Combo1->currentIndex(), 4);
        QCOMPARE(form1.Combo2->currentIndex(), 0);
        form1.Combo1->setFocus();
        QTest::keyClick(form1.Combo1, Qt::Key_Down);
        QCOMPARE(f.program->state.DelayValue, QString("6"));
        QCOMPARE(form1.Combo1->currentText(), QString("6"));
        form1.Combo2->setFocus();
        form1.Command3->setFocus(); // the focus leaves both boxes
        QCOMPARE(f.program->state.DelayUnit, QString("1"));
        QCOMPARE(f.program->state.DelayValue, QString("6"));
    }

    // A typed delay: Enter applies one the rotation can count down and
    // refuses any other; the way out saves only a usable one, always with the
    // folder and unit in force.
    void typedDelay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("usable, Enter") << "45" << true << "45" << QByteArray("45");
        QTest::newRow("usable, no Enter") << "45" << false << "5" << QByteArray("45");
        QTest::newRow("too large, Enter") << "99999" << true << "5" << QByteArray("5");
        QTest::newRow("too large, no Enter") << "99999" << false << "5" << QByteArray("5");
        QTest::newRow("zero, Enter") << "0" << true << "5" << QByteArray("5");
        QTest::newRow("negative, no Enter") << "-3" << false << "5" << QByteArray("5");
        QTest::newRow("fraction, Enter: the whole number") << "2.5" << true << "2" << QByteArray("2");
    }
    void typedDelay()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QByteArray, saved);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "2", "1");
        ui::Form1 &form1 = f.startShown();
        test::typeInto(*form1.Combo1, typed);
        if (enter) {
            QTest::keyClick(form1.Combo1->lineEdit(), Qt::Key_Return);
            QTEST(form1.Combo1->currentText(), "inForce");
        }
        QTEST(f.program->state.DelayValue, "inForce");
        form1.Exit->trigger();
        QCOMPARE(f.data("WallPaperTimer.txt"),
                 saved + "\r\n" + f.pictures().toUtf8() + "\r\n" + saved + "\r\n2\r\n");

        f.program = std::make_unique<Program>(f.fakes.services());
        ui::Form1 &again = f.start();
        QCOMPARE(again.Combo1->currentText(), QString(saved));
        QCOMPARE(again.Text1->text(), f.pictures());
    }

    // Text typed into the unit box that names no unit goes; a unit's name
    // typed and entered applies it.
    void typedUnit()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown();
        test::typeInto(*form1.Combo2, "xyz");
        QTest::keyClick(form1.Combo2->lineEdit(), Qt::Key_Return);
        QCOMPARE(form1.Combo2->currentText(), QString("Minutes"));
        QCOMPARE(f.program->state.DelayUnit, QString("1"));
        test::typeInto(*form1.Combo2, "Seconds");
        QTest::keyClick(form1.Combo2->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.program->state.DelayUnit, QString("2"));
        QCOMPARE(form1.Combo2->currentText(), QString("Seconds"));
    }

    // A choice in the unit list applies the unit chosen; the unit in force
    // chosen again changes nothing.
    void unitChoice_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("changes");
        QTest::newRow("minutes, seconds chosen") << QByteArray("1") << 1 << "2" << 1000 << 1;
        QTest::newRow("minutes, minutes chosen") << QByteArray("1") << 0 << "1" << 60000 << 0;
        QTest::newRow("seconds, minutes chosen") << QByteArray("2") << 0 << "1" << 60000 << 1;
        QTest::newRow("seconds, seconds chosen") << QByteArray("2") << 1 << "2" << 1000 << 0;
        QTest::newRow("unit 3, seconds chosen") << QByteArray("3") << 1 << "3" << 1000 << 0;
        QTest::newRow("unit 3, minutes chosen") << QByteArray("3") << 0 << "1" << 60000 << 1;
    }
    void unitChoice()
    {
        QFETCH(QByteArray, unit);
        QFETCH(int, entry);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("4", unit, "1");
        ui::Form1 &form1 = f.startShown();
        const qsizetype before = f.fakes.wallpaper.set.size();
        test::chooseEntry(*form1.Combo2, entry);
        QTEST(f.program->state.DelayUnit, "after");
        QTEST(form1.Timer1->interval(), "interval");
        QTEST(int(f.fakes.wallpaper.set.size() - before), "changes");
        QCOMPARE(form1.Combo2->currentText(), QString(entry == 0 ? "Minutes" : "Seconds"));
        QCOMPARE(form1.Combo2->currentIndex(), entry);
    }

    // Unreadable pictures stop nobody: the rotation skips them at once, with
    // no box, and a note from the tray names each once per run. An excluded
    // one is never looked at, and nothing unreadable is announced as set.
    void unreadablePicturesAreSkipped()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "c.jpg"})
            f.addPicture(p);
        test::writeFile(f.picture("b.jpg"), "not a picture");
        test::writeFile(f.picture("d.jpg"), QByteArray());
        test::writeFile(f.picture("e.jpg"), "excluded and unreadable");
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "1\r\n");
        f.setData("Exclude.txt", "E.JPG\r\n");
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.wallpapers(), QStringList{"c.jpg"});
        QCOMPARE(tick(f, 4), (QStringList{"a.jpg", "c.jpg", "a.jpg", "c.jpg"}));
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
        QCOMPARE(f.fakes.tray.notes.size(), 2);
        QVERIFY(f.fakes.tray.notes[0].endsWith(f.picture("b.jpg")));
        QVERIFY(f.fakes.tray.notes[1].endsWith(f.picture("d.jpg")));
        QVERIFY(form1.windowTitle().contains(u"- a.jpg ") || form1.windowTitle().contains(u"- c.jpg "));
    }

    // Many pictures that cannot be read, found in one pass: one note names
    // their count, and no box opens.
    void manyUnreadablePicturesGiveOneNote()
    {
        ProgramFixture f;
        for (int i = 0; i < 12; ++i)
            test::writeFile(f.picture(QString("b%1.jpg").arg(i, 2, 10, QChar(u'0'))), "damaged");
        f.addPicture("z.jpg");
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.start();
        QCOMPARE(f.wallpapers(), QStringList{"z.jpg"});
        QCOMPARE(tick(f, 2), (QStringList{"z.jpg", "z.jpg"}));
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY2(f.fakes.tray.notes.first().contains("Skipped 12 pictures that cannot be read in " +
                                                     f.pictures()),
                 qPrintable(f.fakes.tray.notes.first()));
    }

    // Most pictures of the folder gone at once while the folder stays (a
    // drive unmounted under its mount point): left as a missing folder is,
    // with one note and none for the pictures. Some moved away instead:
    // the folder is read again, and the rotation goes on with what is left.
    void picturesGoneAtOnce_data()
    {
        QTest::addColumn<int>("left");
        QTest::newRow("all of them") << 0;
        QTest::newRow("all but one") << 1;
    }
    void picturesGoneAtOnce()
    {
        QFETCH(int, left);
        ProgramFixture f;
        for (int i = 0; i < 20; ++i)
            f.addPicture(QString("p%1.jpg").arg(i, 2, 10, QChar(u'0')));
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.wallpapers(), QStringList{"p00.jpg"});
        for (int i = 0; i < 20 - left; ++i)
            QVERIFY(QFile::remove(f.picture(QString("p%1.jpg").arg(i, 2, 10, QChar(u'0')))));
        const QStringList set = tick(f, 1);
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
        if (left == 0) {
            QCOMPARE(set, QStringList{});
            QCOMPARE(form1.Dir1->path(), QDir::homePath());
            QCOMPARE(f.fakes.tray.notes.size(), 1);
            QVERIFY(f.fakes.tray.notes.first().contains("cannot be read any more"));
            QVERIFY(f.fakes.tray.notes.first().contains(f.pictures()));
            QCOMPARE(f.program->folderWatch.folder(), f.pictures());
            // The folder chosen is still the one saved.
            SaveSettings(*f.program);
            QCOMPARE(f.data("WallPaperTimer.txt").split('\n').value(1),
                     f.pictures().toUtf8() + '\r');
        } else {
            QCOMPARE(set, QStringList{"p19.jpg"});
            QCOMPARE(form1.Dir1->path(), f.pictures());
            QCOMPARE(form1.File1->count(), 1);
            QVERIFY(f.fakes.tray.notes.isEmpty());
        }
    }

    // A picture that cannot be set at its turn (moved away for a while, half
    // copied, still being written) is passed over for that turn only, and
    // set at its next turn once it can be. The first two are told once; a
    // picture still being written is passed over in silence.
    void pictureIsSkippedOnlyWhileItCannotBeSet_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("moved away and back") << "away" << "cannot be read";
        QTest::newRow("half copied") << "cut" << "ends early";
        QTest::newRow("still being written") << "writing" << "";
    }
    void pictureIsSkippedOnlyWhileItCannotBeSet()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.addPicture("c.jpg");
        const QString b = f.picture("b.jpg");
        const QByteArray whole = noiseJpeg();
        test::writeFile(b, whole);
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.start();
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});

        if (fault == u"away")
            QVERIFY(QFile::rename(b, b + ".away"));
        else if (fault == u"cut")
            test::writeFile(b, whole.left(whole.size() / 2));
        else
            writtenJustBefore(b, f.fakes.clock.time = QDateTime::currentDateTime().addSecs(60));
        QCOMPARE(tick(f, 2), (QStringList{"c.jpg", "a.jpg"}));

        if (fault == u"away")
            QVERIFY(QFile::rename(b + ".away", b));
        else if (fault == u"cut")
            test::writeFile(b, whole);
        else
            f.fakes.clock.time = f.fakes.clock.time.addSecs(1);
        QCOMPARE(tick(f, 3), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
        if (told.isEmpty()) {
            QVERIFY(f.fakes.tray.notes.isEmpty());
        } else {
            QCOMPARE(f.fakes.tray.notes.size(), 1);
            QVERIFY(f.fakes.tray.notes.first().contains(told));
            QVERIFY(f.fakes.tray.notes.first().endsWith(b));
        }
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
    }

    // A picture picked by hand that the rotation would pass over (cut short,
    // still being written) is not handed to the desktop either, with one
    // picture for all or a picture per monitor: every monitor keeps its
    // picture, and the user is told at once. Whole again, it is set.
    void pictureDoubleClickedIsSetOnlyWhenItCanBe_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("perMonitor");
        QTest::addColumn<QString>("told");
        QTest::newRow("half copied") << "cut" << false << "ends early";
        QTest::newRow("half copied, a picture per monitor") << "cut" << true << "ends early";
        QTest::newRow("still being written") << "writing" << false << "still being written";
    }
    void pictureDoubleClickedIsSetOnlyWhenItCanBe()
    {
        QFETCH(QString, fault);
        QFETCH(bool, perMonitor);
        QFETCH(QString, told);
        ProgramFixture f;
        f.addPicture("a.jpg");
        const QString b = f.picture("b.jpg");
        const QByteArray whole = noiseJpeg();
        test::writeFile(b, whole);
        f.setSettings("30", "1", "1");
        if (perMonitor) {
            f.setData("monitors.txt", "1\r\n");
            f.fakes.wallpaper.layout = platform::WallpaperSetter::Monitors{true, 2, 0, {}};
        }
        if (fault == u"cut")
            test::writeFile(b, whole.left(whole.size() / 2));
        else
            writtenJustBefore(b, f.fakes.clock.time = QDateTime::currentDateTime().addSecs(60));
        ui::Form1 &form1 = f.startShown();
        const qsizetype set = f.fakes.wallpaper.set.size();
        const qsizetype setEach = f.fakes.wallpaper.setEach.size();
        const QString caption = form1.windowTitle();

        test::doubleClickRow(*form1.File1, 1);
        QCOMPARE(f.fakes.wallpaper.set.size(), set);
        QCOMPARE(f.fakes.wallpaper.setEach.size(), setEach);
        QCOMPARE(form1.windowTitle(), caption);
        QCOMPARE(f.fakes.dialogs.boxes.size(), 1);
        QCOMPARE(f.fakes.dialogs.boxes[0].title, QString("WALLPAPER NOT CHANGED"));
        QVERIFY(f.fakes.dialogs.boxes[0].text.startsWith(b));
        QVERIFY(f.fakes.dialogs.boxes[0].text.contains(told));

        if (fault == u"cut")
            test::writeFile(b, whole);
        else
            f.fakes.clock.time = f.fakes.clock.time.addSecs(1);
        test::doubleClickRow(*form1.File1, 1);
        // Set on the primary monitor (or all), the others keeping theirs.
        QVERIFY(f.fakes.wallpaper.set.mid(set).value(0) == b ||
                f.fakes.wallpaper.setEach.value(setEach).value(0) == b);
        QCOMPARE(f.fakes.dialogs.boxes.size(), 1);
    }

    // Pictures copied in just before the program starts: nothing can be set
    // while they are being written, and the change follows once they have
    // settled rather than a whole delay later.
    void freshlyCopiedPicturesAreSetOnceWritten()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg"})
            f.addPicture(p);
        f.setSettings("30", "1", "1");
        f.fakes.clock.time = QDateTime::currentDateTime().addSecs(60);
        for (const char *p : {"a.jpg", "b.jpg"})
            writtenJustBefore(f.picture(p), f.fakes.clock.time);
        ui::Form1 &form1 = f.start();
        QVERIFY(f.wallpapers().isEmpty());
        f.fakes.clock.time = f.fakes.clock.time.addSecs(1);
        QTRY_COMPARE(f.wallpapers(), QStringList{"b.jpg"});
        QCOMPARE(form1.windowTitle(), QString("(30) VELLICOR - b.jpg  - Images are shown in order"));
        QVERIFY(f.fakes.tray.notes.isEmpty());
    }

    // The folder goes away while the rotation runs (a drive pulled out). The
    // next change, a tick after Refresh emptied the list, or the change-now
    // button leaves it as a folder missing at start is left; when it comes
    // back the rotation takes it up again, its list read afresh.
    void folderGoneDuringARun_data()
    {
        QTest::addColumn<QString>("noticedBy");
        QTest::addColumn<bool>("picturesFolder"); // ~/Pictures exists, empty
        QTest::newRow("the timed change") << "change" << false;
        QTest::newRow("Refresh, then a tick") << "refresh" << false;
        QTest::newRow("the change-now button") << "button" << false;
        QTest::newRow("the timed change, with a pictures folder") << "change" << true;
    }
    void folderGoneDuringARun()
    {
        QFETCH(QString, noticedBy);
        QFETCH(bool, picturesFolder);
        ProgramFixture f;
        const QString standIn = picturesFolder ? QDir::homePath() + "/Pictures" : QDir::homePath();
        QVERIFY(QDir().mkpath(standIn));
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        ui::Form1 &form1 = f.startShown();
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});

        const QString away = f.pictures() + ".away";
        QVERIFY(QDir().rename(f.pictures(), away));
        if (noticedBy == u"change") {
            QCOMPARE(tick(f, 1), QStringList{});
        } else if (noticedBy == u"refresh") {
            form1.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form1));
            QTest::keyClick(&form1, Qt::Key_R, Qt::AltModifier); // "&Refresh"
            QCOMPARE(form1.File1->count(), 0);
            QCOMPARE(tick(f, 1), QStringList{});
        } else {
            QTest::mouseClick(form1.Command3, Qt::LeftButton);
        }
        QCOMPARE(form1.Dir1->path(), standIn);
        QCOMPARE(form1.Text1->text(), standIn);
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        // Nothing counts down: the caption and labels say what is waited
        // for, not the last count and picture.
        QCOMPARE(form1.windowTitle(), "VELLICOR - waiting for " + f.pictures());
        QCOMPARE(form1.Label4->caption(), QString("Waiting for the picture folder"));
        QCOMPARE(form1.Label12->caption(), QString());
        QCOMPARE(form1.Label9->caption(), QString("Image Info"));
        QVERIFY(!form1.Image1->hasPicture());
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(f.pictures()));
        QCOMPARE(tick(f, 2), QStringList{});
        // The folder the user chose is still the one saved.
        SaveSettings(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt").split('\n').value(1), f.pictures().toUtf8() + '\r');

        QVERIFY(QDir().rename(away, f.pictures()));
        f.addPicture("d.jpg");
        f.program->folderWatch.watch(f.pictures(), 10); // instead of a minute
        QTRY_COMPARE(form1.Dir1->path(), f.pictures());
        QVERIFY(!form1.Label6->isVisibleTo(&form1));
        const QStringList after = f.wallpapers().mid(1) + tick(f, 3);
        QCOMPARE(QSet<QString>(after.cbegin(), after.cend()),
                 (QSet<QString>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(f.fakes.tray.notes.size(), 1);
    }

    // Every way of asking for the next picture at once passes over excluded
    // pictures, and the caption names the picture set from that moment on,
    // with the full delay to go.
    void nextPassesOverExcludedPictures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the change-now button") << "button";
        QTest::newRow("the tray's Next Wallpaper") << "tray";
        QTest::newRow("vellicor --next") << "command";
    }
    void nextPassesOverExcludedPictures()
    {
        QFETCH(QString, how);
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("5", "1", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.setData("Exclude.txt", "B.JPG\r\n");
        ui::Form1 &form1 = f.startShown();
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});
        tick(f, 2);
        QVERIFY(form1.windowTitle().startsWith("(3)"));
        const auto next = [&] {
            if (how == u"button") {
                QTest::mouseClick(form1.Command3, Qt::LeftButton);
            } else if (how == u"tray") {
                for (const platform::Tray::MenuEntry &entry : f.fakes.tray.menu)
                    if (entry.text == u"Next Wallpaper")
                        entry.action();
            } else {
                ChangeToNextFromOutside(*f.program); // what a second start with --next asks
            }
        };
        next();
        QCOMPARE(f.wallpapers().last(), QString("c.jpg"));
        QCOMPARE(form1.windowTitle(), QString("(5) VELLICOR - c.jpg  - Images are shown in order"));
        QCOMPARE(form1.Label12->caption(), QString("5 minutes"));
        next();
        QCOMPARE(f.wallpapers(), (QStringList{"a.jpg", "c.jpg", "a.jpg"}));
        QCOMPARE(form1.windowTitle(), QString("(5) VELLICOR - a.jpg  - Images are shown in order"));
        QCOMPARE(tick(f, 4), QStringList{});
        QCOMPARE(tick(f, 1), QStringList{"c.jpg"}); // the rotation goes on from there
    }

    // Random order with nearly everything excluded: every due change sets the
    // one allowed picture, and no excluded one is ever selected on the way.
    void randomOrderAmongFewAllowed()
    {
        ProgramFixture f;
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        f.addPicture(names.first());
        for (const QString &name : names.mid(1))
            QVERIFY(QFile::copy(f.picture(names.first()), f.picture(name)));
        QByteArray exclude;
        for (const QString &name : names)
            if (name != u"p17.jpg")
                exclude += name.toUtf8() + "\r\n";
        f.setData("Exclude.txt", exclude);
        f.setSettings("1", "2", "0");
        ui::Form1 &form1 = f.start();
        QStringList selected;
        connect(form1.File1, &ui::FileList::click, this,
                [&] { selected << form1.File1->fileName(); });
        const QStringList shown = tick(f, 200);
        QCOMPARE(shown.size(), 200);
        QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>{"p17.jpg"});
        QCOMPARE(QSet<QString>(selected.cbegin(), selected.cend()), QSet<QString>{"p17.jpg"});
    }

    // Random order is a shuffled pass: six changes show all six pictures, in
    // an order that differs from pass to pass, never one twice in a row. A
    // restart goes on with the pass stored in the data folder; a picture
    // added makes a new pass, over all seven.
    void randomOrderShowsEachPictureOncePerPass()
    {
        ProgramFixture f;
        const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
        for (const QString &name : names)
            f.addPicture(name);
        f.setSettings("1", "2", "0");
        f.start();
        tick(f, 2);
        const QList<QByteArray> stored = f.data("RandomPass.txt").split('\n');
        QCOMPARE(stored.size(), 2 + names.size() + 1);
        QCOMPARE(stored[1], QByteArray("3\r"));
        ShutDown(*f.program);
        f.program = std::make_unique<Program>(f.fakes.services());
        f.start();
        QCOMPARE(f.data("RandomPass.txt").split('\n').mid(2), stored.mid(2)); // the same pass
        tick(f, 6 * int(names.size()) - 4);
        const QStringList shown = f.wallpapers();
        QCOMPARE(shown.size(), 6 * names.size());
        QSet<QStringList> orders;
        for (qsizetype at = 0; at < shown.size(); at += names.size()) {
            QStringList pass = shown.mid(at, names.size());
            orders.insert(pass);
            pass.sort();
            QCOMPARE(pass, names);
        }
        QVERIFY(orders.size() > 1);
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] != shown[i - 1]);

        f.addPicture("g.jpg");
        browse::RefreshFileList(*f.program);
        QStringList next = tick(f, int(names.size()) + 1);
        QVERIFY(next.first() != shown.last());
        next.sort();
        QCOMPARE(next, names + QStringList{"g.jpg"});
    }

    // An exclude list that exists but cannot be read is the user's: it stays,
    // nothing is skipped, and the user hears of it once.
    void unreadableExcludeListIsKept()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        QVERIFY(QDir().mkpath(f.dataFile("Exclude.txt"))); // there, but no list
        f.start();
        QCOMPARE(tick(f, 4), (QStringList{"a.jpg", "b.jpg", "a.jpg", "b.jpg"}));
        QVERIFY(QFileInfo(f.dataFile("Exclude.txt")).isDir());
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(u"exclude list"));
    }

    // A settings file larger than is read is kept aside, not destroyed, and
    // the user hears of it; the settings at its start are kept when whole.
    // A dangling link as the exclude list is told and left alone.
    void oversizedSettingsAreKeptAside_data()
    {
        QTest::addColumn<bool>("wholeStart");
        QTest::newRow("settings whole at its start") << true;
        QTest::newRow("one long line") << false;
    }
    void oversizedSettingsAreKeptAside()
    {
        QFETCH(bool, wholeStart);
        ProgramFixture f;
        f.addPicture("a.jpg");
        const QByteArray big = wholeStart ? "7\r\n" + f.pictures().toUtf8() + "\r\n7\r\n1\r\n" +
                                                QByteArray(70000, 'x') + "\r\n"
                                          : QByteArray(70000, '7');
        f.setData("WallPaperTimer.txt", big);
        QVERIFY(QFile::link(f.dataFile("nowhere.txt"), f.dataFile("Exclude.txt")));
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.data("WallPaperTimer.txt.too-large"), big);
        const QStringList notes = f.fakes.tray.notes;
        QVERIFY(notes.first().contains(f.dataFile("WallPaperTimer.txt.too-large")));
        QVERIFY(QFileInfo(f.dataFile("Exclude.txt")).isSymLink());
        QVERIFY(!QFile::exists(f.dataFile("nowhere.txt")));
        if (wholeStart) {
            // The first change reads the exclude list.
            QCOMPARE(notes.size(), 2);
            QVERIFY(notes.last().contains("symbolic link"));
            QCOMPARE(f.data("WallPaperTimer.txt"),
                     "7\r\n" + f.pictures().toUtf8() + "\r\n7\r\n1\r\n");
            QCOMPARE(form1.Dir1->path(), f.pictures());
            QCOMPARE(f.program->state.DelayTicks, qint16(7));
            QVERIFY(notes.first().contains("the settings at its start"));
        } else {
            QCOMPARE(notes.size(), 1); // no picture in the default folder: no change yet
            QVERIFY(notes.first().contains("the default settings"));
            QCOMPARE(f.program->state.DelayTicks, qint16(2));
        }
    }

    // While the index cannot be written (a full disk, a read-only folder), the
    // rotation still moves on, and the user hears of it once.
    void rotationMovesOnWhenTheIndexCannotBeSaved()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        f.start();
        textfile::failWritesForTests(ENOSPC);
        const auto restore = qScopeGuard([] { textfile::failWritesForTests(0); });
        QCOMPARE(tick(f, 6), (QStringList{"c.jpg", "a.jpg", "b.jpg", "c.jpg", "a.jpg", "b.jpg"}));
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(u"The disk is full"));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 2 \r\n")); // untouched

        // In random order the pass lives on in memory too: each pass shows
        // every picture once, and the user hears of it once.
        textfile::failWritesForTests(0);
        ProgramFixture r;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            r.addPicture(p);
        r.setSettings("1", "2", "0");
        r.start();
        const QByteArray stored = r.data("RandomPass.txt");
        textfile::failWritesForTests(ENOSPC);
        tick(r, 5);
        QCOMPARE(r.data("RandomPass.txt"), stored);
        const QStringList shown = r.wallpapers();
        for (qsizetype at = 0; at < shown.size(); at += 3) {
            QStringList pass = shown.mid(at, 3);
            pass.sort();
            QCOMPARE(pass, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        }
        QCOMPARE(r.fakes.tray.notes.size(), 2);
        QVERIFY(r.fakes.tray.notes.first().contains(u"cannot save its random order"));
    }

    // Settings saved by other editors still name the user's folder and delay.
    void settingsFromOtherEditors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR alone") << QByteArray("7\r%1\r7\r2\r");
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf" "7\r\n%1\r\n7\r\n2\r\n");
    }
    void settingsFromOtherEditors()
    {
        QFETCH(QByteArray, bytes);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setData("WallPaperTimer.txt", bytes.replace("%1", f.pictures().toUtf8()));
        ui::Form1 &form1 = f.start();
        QCOMPARE(form1.Text1->text(), f.pictures());
        QCOMPARE(f.program->state.DelayTicks, qint16(7));
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});
    }

    // An exclude list longer than is read: its first part counts, the file
    // stays, and the user hears of it once.
    void overlongExcludeList()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        QByteArray list = "b.jpg\r\n";
        while (list.size() <= textfile::ExcludeListMaxBytes)
            list += "not-here-at-all.jpg\r\n";
        list += "c.jpg\r\n"; // beyond what is read
        f.setData("Exclude.txt", list);
        f.start();
        QCOMPARE(f.wallpapers(), QStringList{"c.jpg"});
        QCOMPARE(tick(f, 4), (QStringList{"a.jpg", "c.jpg", "a.jpg", "c.jpg"}));
        QCOMPARE(f.data("Exclude.txt").size(), list.size());
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(u"longer than Vellicor reads"));
    }

    // A picture the desktop could not take (too large, or undecodable) is
    // told from the tray once, from whichever thread the setter reports on.
    void refusedWallpaperIsTold()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("1", "2", "1");
        f.start();
        f.fakes.wallpaper.refuse(f.picture("a.jpg"), QStringLiteral("too large"));
        f.fakes.wallpaper.refuse(f.picture("a.jpg"), QStringLiteral("too large"));
        QTRY_COMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(f.picture("a.jpg")));
        QVERIFY(f.fakes.tray.notes.first().endsWith(u"too large"));
    }

    void freshStartWritesTheDefaults()
    {
        ProgramFixture f;
        QDir(f.dataFolder()).removeRecursively();
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.data("FolderPath.txt"), f.dataFolder().toUtf8() + "\r\n");
        QCOMPARE(f.data("order.txt"), QByteArray("0\r\n"));
        QCOMPARE(f.data("orderslideshow.txt"), QByteArray("1\r\n"));
        QCOMPARE(form1.Label13->caption(), QString("Images will rotate in random order"));
        // Without a pictures folder the first start takes the home folder,
        // and what it stores is what the boxes and labels show.
        QCOMPARE(f.data("WallPaperTimer.txt"),
                 "2\r\n" + QDir::homePath().toUtf8() + "\r\n0\r\n1\r\n");
        QCOMPARE(form1.Text1->text(), QDir::homePath());
        QCOMPARE(form1.Combo1->currentText(), QString("2"));
        QCOMPARE(form1.Combo2->currentText(), QString("Minutes"));
        QCOMPARE(form1.Label2->caption(),
                 QString("Your Desktop Wallpaper will change\r every 2  minutes"));
        QVERIFY(f.fakes.tray.shown);
        QCOMPARE(f.fakes.tray.tip, QString("Vellicor"));
        // The very first start shows the main window; later ones start in the tray.
        QVERIFY(form1.isVisible());
        QVERIFY(!form1.isMinimized());
        ShutDown(*f.program);
        f.program = std::make_unique<Program>(f.fakes.services());
        QVERIFY(!f.start().isVisible());
    }

    void orderMenusWriteTheFlag()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "0");
        ui::Form1 &form1 = f.start();
        rotation::SetWallpaperOrder(*f.program, 1);
        QCOMPARE(f.data("order.txt"), QByteArray("1\r\n"));
        QCOMPARE(form1.Label13->caption(),
                 QString("Images will rotate in the order that they appear on the list"));
        QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("IN ORDER"));
        rotation::SetWallpaperOrder(*f.program, 0);
        QCOMPARE(f.data("order.txt"), QByteArray("0\r\n"));
        QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("RANDOM ORDER"));
    }
};

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
