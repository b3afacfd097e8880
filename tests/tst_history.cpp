// Viewing the history logs from the History menu: the lines turn round byte
// for byte, big logs are worked off the window thread, and a log that is a
// link or a special file is left alone.

#include "browse/logreversal.h"
#include "state/posixfile.h"
#include "support/programfixture.h"
#include "ui/filelist.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellicor;
using platform::fake::Box;

namespace {

// The reversal worked out the plain way: split after every CR LF, LF or CR,
// drop the lines with nothing before their ending, end a last line without
// one with CR LF, and put the lines in the opposite order.
QByteArray reversedByHand(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines.append(bytes.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start) + "\r\n");
    QByteArray out;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith('\n') && !line->startsWith('\r'))
            out += *line;
    }
    return out;
}

// A log of about the size given, in the shape the program writes, with a
// Latin-1 name among its lines.
QByteArray bigLog(qint64 bytes)
{
    const QByteArray entry =
        "12/31/2024 9:05:07 PM  Deleted: /home/user/pictures/holiday-0001.jpg\r\n"
        "----------------------------------------------\r\n";
    QByteArray log;
    log.reserve(bytes + entry.size());
    log += "12/30/2024 8:00:00 PM  Deleted: /home/user/caf\xE9.jpg\r\n";
    while (log.size() < bytes)
        log += entry;
    return log;
}

struct Started {
    Started()
    {
        f.addPicture(QStringLiteral("a.jpg"));
        f.addPicture(QStringLiteral("b.jpg"));
        f.setSettings("5", "0", "1");
        form1 = &f.startShown();
        form1->activateWindow();
        [this] { QVERIFY(QTest::qWaitForWindowActive(form1)); }();
    }
    // History > View > Rename History (0), Delete History (1), Edit History (2).
    void view(int item) { test::chooseMenuItem(*form1, form1->History, Qt::Key_H, {0, item}); }
    QStringList titles() const
    {
        QStringList t;
        for (const Box &b : f.fakes.dialogs.boxes)
            t << b.title;
        return t;
    }
    // Temporary files of the log beside it: the reversal is at work.
    bool reversing(const QString &log) const
    {
        return !QDir(f.dataFolder())
                    .entryList({u'.' + log + QStringLiteral(".vellicor-*")},
                               QDir::Files | QDir::Hidden)
                    .isEmpty();
    }

    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
};

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void reversalMatchesTheByteRule_data();
    void reversalMatchesTheByteRule();
    void viewingKeepsBytesThatAreNotUtf8();
    void bigLogsLeaveTheWindowFree();
    void linkedOrSpecialLogIsLeftAlone_data();
    void linkedOrSpecialLogIsLeftAlone();
};

void TestHistory::reversalMatchesTheByteRule_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n---\r\n");
    QTest::newRow("mixed endings") << QByteArray("a\nb\r\nc\rd\r\n");
    QTest::newRow("no ending at the end") << QByteArray("a\r\nlast");
    QTest::newRow("blank lines") << QByteArray("\r\n\r\na\r\n\n\rb\r\n\r\n");
    QTest::newRow("only blank lines") << QByteArray("\r\n\n\r");
    QTest::newRow("Latin-1 and broken UTF-8") << QByteArray("caf\xE9.jpg\r\nJ\xF6rg\r\n\xC3\r\n");
    QTest::newRow("CR LF split by a block") << QByteArray("ab\r\ncd\r\nef\r\n");
    QTest::newRow("a line longer than a block") << (QByteArray(50, 'x') + "\r\ny\n");
}

// The reversal reads the file in blocks from its end; every block size
// gives what the plain rule gives.
void TestHistory::reversalMatchesTheByteRule()
{
    QFETCH(QByteArray, log);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EditHistory.txt"));
    for (qsizetype block : {1, 2, 3, 7, 1 << 20}) {
        test::writeFile(path, log);
        const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const QString outPath = path + QStringLiteral(".out");
        const int out = ::open(QFile::encodeName(outPath).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(in >= 0 && out >= 0);
        const int result = browse::reverseLines(in, log.size(), out, block);
        ::close(in);
        ::close(out);
        QCOMPARE(result, 0);
        QCOMPARE(test::readFile(outPath), reversedByHand(log));
    }
    // In place, and twice is the first order (endings given where none was).
    QVERIFY(browse::reverseLog(QFile::encodeName(path), 1 << 20) == 0);
    QCOMPARE(test::readFile(path), reversedByHand(log));
    QVERIFY(browse::reverseLog(QFile::encodeName(path), 1 << 20) == 0 ||
            reversedByHand(log).isEmpty());
    QCOMPARE(test::readFile(path), reversedByHand(reversedByHand(log)));
}

void TestHistory::viewingKeepsBytesThatAreNotUtf8()
{
    Started s;
    const QByteArray log = "12/30/2024 8:00:00 PM  Deleted: /home/user/caf\xE9.jpg\r\n"
                           "----------------------------------------------\n"
                           "12/31/2024 9:05:07 PM  Deleted: /home/J\xF6rg/b.jpg\r\n"
                           "----------------------------------------------\r\n";
    s.f.setData(QStringLiteral("DeleteHistory.txt"), log);
    s.view(1);
    QTRY_COMPARE(s.f.fakes.desktop.textFiles.size(), 1);
    QCOMPARE(s.f.data(QStringLiteral("DeleteHistory.txt")), reversedByHand(log));
    s.view(1);
    QTRY_COMPARE(s.f.fakes.desktop.textFiles.size(), 2);
    QCOMPARE(s.f.data(QStringLiteral("DeleteHistory.txt")), log);
    QCOMPARE(s.titles(), QStringList());
}

// A 52 MB log is reversed while the window thread goes on (a timer keeps
// firing while the reversal's temporary file is there); one over the limit
// is told as too large, not as empty, and left as it was.
void TestHistory::bigLogsLeaveTheWindowFree()
{
    Started s;
    const QString name = QStringLiteral("DeleteHistory.txt");
    const QByteArray log = bigLog(52 * 1000 * 1000);
    s.f.setData(name, log);
    int pingsWhileReversing = 0;
    QTimer ping;
    ping.setInterval(0);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        if (s.reversing(name))
            ++pingsWhileReversing;
    });
    ping.start();
    s.view(1);
    QTRY_VERIFY_WITH_TIMEOUT(s.f.fakes.desktop.textFiles.size() == 1, 120000);
    ping.stop();
    QVERIFY(pingsWhileReversing > 0);
    QVERIFY(!s.reversing(name));
    QCOMPARE(s.f.data(name), reversedByHand(log));
    QCOMPARE(s.titles(), QStringList());

    const QByteArray huge = bigLog(100 * 1000 * 1000);
    s.f.setData(name, huge);
    s.view(1);
    QTRY_VERIFY_WITH_TIMEOUT(!s.f.fakes.dialogs.boxes.isEmpty(), 60000);
    QCOMPARE(s.titles(), QStringList{QStringLiteral("HISTORY TOO LARGE")});
    const QString text = s.f.fakes.dialogs.boxes[0].text;
    QVERIFY2(text.contains(u"too large") && text.contains(s.f.dataFile(name)), qPrintable(text));
    QCOMPARE(s.f.fakes.desktop.textFiles.size(), 1);
    QVERIFY(s.f.data(name) == huge);

    // A small one is reversed and opened as ever.
    s.f.setData(name, "first\r\nsecond\r\n");
    s.view(1);
    QTRY_COMPARE(s.f.fakes.desktop.textFiles.size(), 2);
    QCOMPARE(s.f.data(name), QByteArray("second\r\nfirst\r\n"));
}

void TestHistory::linkedOrSpecialLogIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file outside") << "link";
    QTest::newRow("FIFO") << "fifo";
}

// A rename is not logged through it and viewing does not rewrite it; both
// say why, and nothing waits on the FIFO.
void TestHistory::linkedOrSpecialLogIsLeftAlone()
{
    QFETCH(QString, kind);
    Started s;
    const QString log = s.f.dataFile(QStringLiteral("RenameHistory.txt"));
    const QString outside = s.f.home.path() + QStringLiteral("/elsewhere.txt");
    const QByteArray kept = "first\r\nsecond\r\n";
    test::writeFile(outside, kept);
    if (kind == u"link")
        QVERIFY(QFile::link(outside, log));
    else
        QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);

    // Rename a.jpg to c.jpg with the RENAME button.
    test::clickRow(*s.form1->File1, 0);
    s.f.fakes.dialogs.inputs = {QStringLiteral("c")};
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    QTRY_VERIFY(s.f.fakes.dialogs.boxes.size() >= 2);
    const Box refused = s.f.fakes.dialogs.boxes.last();
    QVERIFY2(refused.text.contains(u"not a regular file") && refused.text.contains(log),
             qPrintable(refused.text));
    QVERIFY(QFile::exists(s.f.picture(QStringLiteral("c.jpg"))));

    const int boxes = s.f.fakes.dialogs.boxes.size();
    s.view(0);
    QTRY_COMPARE(s.f.fakes.dialogs.boxes.size(), boxes + 1);
    const Box view = s.f.fakes.dialogs.boxes.last();
    QCOMPARE(view.title, QStringLiteral("HISTORY"));
    QVERIFY2(view.text.contains(u"not a regular file") && view.text.contains(log),
             qPrintable(view.text));
    QVERIFY(s.f.fakes.desktop.textFiles.isEmpty());

    QCOMPARE(test::readFile(outside), kept);
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(log).constData(), &st) == 0);
    QVERIFY(kind == u"link" ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
