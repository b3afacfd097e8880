// Data files under hostile conditions: a full disk, a read-only folder, a
// write killed half-way, files that are too big or not files at all.
#include "browse/logreversal.h"
#include "state/posixfile.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "support/smalltmpfs.h"
#include "support/testsupport.h"

#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellicor;

namespace {

const QByteArray OldTimer("5\r\n/pictures\r\n5\r\n2\r\n");

// Every entry of the folder but the given ones.
QStringList othersIn(const QString &folder, const QStringList &known)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    for (const QString &name : known)
        names.removeAll(name);
    return names;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isRecognisableTemp(const QString &name, const QString &of)
{
    return name.startsWith(u'.' + of + QStringLiteral(".vellicor-"));
}

} // namespace

class TestFileSafety : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { textfile::failWritesForTests(0); }

    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one short line") << QStringList{"1"};
        QTest::newRow("more than a page") << QStringList{QString(20000, u'x'), "2"};
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QStringList, lines);
        test::SmallTmpfs fs;
        if (!fs.mounted())
            QSKIP("needs root to mount a small tmpfs and fill it");
        const QString path = fs.filePath("WallPaperTimer.txt");
        test::writeFile(path, OldTimer);
        QVERIFY(fs.fill());
        int error = 0;
        QVERIFY(!textfile::writeLines(path, lines, &error));
        QCOMPARE(error, ENOSPC);
        QCOMPARE(textfile::failureText(error), QString("The disk is full"));
        QCOMPARE(test::readFile(path), OldTimer);
        QCOMPARE(othersIn(fs.path(), {"WallPaperTimer.txt", fs.fillerName()}), QStringList());
    }

    // The append runs out of room half-way; the half line is cut off again.
    void fullDiskAppendLeavesNoHalfLine()
    {
        test::SmallTmpfs fs;
        if (!fs.mounted())
            QSKIP("needs root to mount a small tmpfs and fill it");
        const QString path = fs.filePath("history.txt");
        test::writeFile(path, "first\r\n");
        QVERIFY(fs.fill());
        int error = 0;
        QVERIFY(!textfile::appendLines(path, {QString(20000, u'x')}, &error));
        QCOMPARE(error, ENOSPC);
        QCOMPARE(test::readFile(path), QByteArray("first\r\n"));
    }

    void readOnlyFolderKeepsTheOldFile()
    {
        test::SmallTmpfs fs;
        QTemporaryDir plain;
        const bool root = ::geteuid() == 0;
        if (root && !fs.mounted())
            QSKIP("root ignores folder permissions, and no tmpfs could be mounted read-only");
        const QString folder = root ? fs.path() : plain.path();
        const QString path = folder + "/order.txt";
        test::writeFile(path, "1\r\n");
        if (root)
            QVERIFY(fs.makeReadOnly());
        else
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        int error = 0;
        QVERIFY(!textfile::writeLines(path, {"0"}, &error));
        QCOMPARE(error, root ? EROFS : EACCES);
        QCOMPARE(textfile::failureText(error), QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(test::readFile(path), QByteArray("1\r\n"));
        QCOMPARE(othersIn(folder, {"order.txt"}), QStringList());
        if (!root)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    // Whole-program tests play a full disk this way: nothing on disk moves.
    void failingOnPurposeTouchesNothing_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("error");
        QTest::newRow("write over a file, full disk") << false << true << ENOSPC;
        QTest::newRow("write a new file, quota") << false << false << EDQUOT;
        QTest::newRow("append, input/output error") << true << true << EIO;
        QTest::newRow("append to a new file") << true << false << ENOSPC;
    }
    void failingOnPurposeTouchesNothing()
    {
        QFETCH(bool, append);
        QFETCH(bool, existing);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("WallPaperIndex.txt");
        if (existing)
            test::writeFile(path, "7\r\n");
        textfile::failWritesForTests(error);
        int reported = 0;
        const bool ok = append ? textfile::appendLines(path, {"8"}, &reported)
                               : textfile::writeLines(path, {"8"}, &reported);
        QVERIFY(!ok);
        QCOMPARE(reported, error);
        QCOMPARE(QFile::exists(path), existing);
        if (existing)
            QCOMPARE(test::readFile(path), QByteArray("7\r\n"));
        QCOMPARE(othersIn(dir.path(), {"WallPaperIndex.txt"}), QStringList());

        textfile::failWritesForTests(0);
        QVERIFY(textfile::writeLines(path, {"9"}, &reported));
        QCOMPARE(reported, 0);
        QCOMPARE(test::readFile(path), QByteArray("9\r\n"));
    }

    // A write killed at any moment leaves the old content or the new one,
    // and at most a temporary file that the next write clears away.
    void killedWriteLeavesOldOrNew()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Exclude.txt");
        const QStringList a(2000, QStringLiteral("a-picture-name.jpg"));
        const QStringList b(3000, QStringLiteral("b.jpg"));
        QVERIFY(textfile::writeLines(path, a));
        const QByteArray bytesA = test::readFile(path);
        QVERIFY(textfile::writeLines(path, b));
        const QByteArray bytesB = test::readFile(path);
        for (int round = 0; round < 20; ++round) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (int i = 0;; ++i)
                    textfile::writeLines(path, i % 2 ? a : b);
            }
            ::usleep(useconds_t(1000 + 1500 * round));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            const QByteArray now = test::readFile(path);
            QVERIFY2(now == bytesA || now == bytesB, qPrintable(QString::number(now.size())));
            for (const QString &name : othersIn(dir.path(), {"Exclude.txt"}))
                QVERIFY2(isRecognisableTemp(name, "Exclude.txt"), qPrintable(name));
        }
        QVERIFY(textfile::writeLines(path, {"c.jpg"}));
        QCOMPARE(othersIn(dir.path(), {"Exclude.txt"}), QStringList());
    }

    void strayTemporaryFilesOfThatFileOnlyAreRemoved()
    {
        QTemporaryDir dir;
        const QStringList unrelated{".order.txt.vellicor-toolongtail", "order.txt.bak",
                                    ".orderslideshow.txt.vellicor-Ab12Cd"};
        for (const QString &name : unrelated)
            test::writeFile(dir.filePath(name), "keep");
        test::writeFile(dir.filePath(".order.txt.vellicor-Xy34Zw"), "stray");
        QVERIFY(textfile::writeLines(dir.filePath("order.txt"), {"1"}));
        QStringList left = othersIn(dir.path(), {"order.txt"});
        QStringList expected = unrelated;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }

    void replacingKeepsTheMode()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("order.txt");
        test::writeFile(file, "1\r\n");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        QVERIFY(textfile::writeLines(file, {"0"}));
        QCOMPARE(modeOf(file), mode_t(0640));

        const mode_t mask = ::umask(0);
        ::umask(mask);
        const QString fresh = dir.filePath("orderslideshow.txt");
        QVERIFY(textfile::writeLines(fresh, {"1"}));
        QCOMPARE(modeOf(fresh), mode_t(0666 & ~mask));
    }

    // Only regular files are written: a link (to anything) or a special file
    // at the name is refused, and neither it nor what it leads to changes.
    // Nothing is opened that could block.
    void linksAndSpecialFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation");
        for (const char *kind : {"link to a file", "dangling link", "link to a FIFO", "FIFO",
                                 "folder"}) {
            for (const char *operation : {"replace", "append", "reverse"})
                QTest::addRow("%s, %s", kind, operation) << kind << operation;
        }
    }
    void linksAndSpecialFilesAreLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath("data")));
        const QString outside = dir.filePath("outside.txt");
        const QString fifo = dir.filePath("fifo");
        test::writeFile(outside, "kept\r\n");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString path = dir.filePath("data/RenameHistory.txt");
        if (kind == u"link to a file")
            QVERIFY(QFile::link(outside, path));
        else if (kind == u"dangling link")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        else if (kind == u"link to a FIFO")
            QVERIFY(QFile::link(fifo, path));
        else if (kind == u"FIFO")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkdir(path));
        struct stat before {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &before) == 0);

        int error = 0;
        if (operation == u"replace")
            QVERIFY(!textfile::writeLines(path, {"new"}, &error));
        else if (operation == u"append")
            QVERIFY(!textfile::appendLines(path, {"new"}, &error));
        else
            error = browse::reverseLog(QFile::encodeName(path), 1 << 20);
        QCOMPARE(error, posixfile::NotRegularFile);
        QVERIFY(textfile::failureText(error).contains(u"not a regular file"));

        struct stat after {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(test::readFile(outside), QByteArray("kept\r\n"));
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
        QCOMPARE(othersIn(dir.filePath("data"), {"RenameHistory.txt"}), QStringList());
    }

    // An entry appended while a view reverses the log is not lost: the
    // reversal sees the log grew and works from the grown log.
    void appendDuringARewriteIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("DeleteHistory.txt");
        test::writeFile(path, "a\r\nb\r\n");
        int runs = 0;
        const int result = posixfile::rewriteFile(
            QFile::encodeName(path), 1 << 20, [&](int from, qint64 size, int to) {
                if (++runs == 1)
                    textfile::appendLines(path, {"c"});
                return browse::reverseLines(from, size, to);
            });
        QCOMPARE(result, 0);
        QCOMPARE(runs, 2);
        QCOMPARE(test::readFile(path), QByteArray("c\r\nb\r\na\r\n"));
        QCOMPARE(othersIn(dir.path(), {"DeleteHistory.txt"}), QStringList());
    }

    void boundedRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        QTest::newRow("at the limit") << "limit" << true;
        QTest::newRow("one byte over") << "over" << false;
        QTest::newRow("FIFO without a writer") << "fifo" << false;
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("folder") << "folder" << false;
    }
    void boundedRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        constexpr qint64 Limit = 16;
        QTemporaryDir dir;
        const QString path = dir.filePath("WallPaperTimer.txt");
        const QByteArray native = QFile::encodeName(path);
        if (kind == u"limit" || kind == u"over")
            test::writeFile(path, QByteArray(kind == u"limit" ? Limit : Limit + 1, '7'));
        else if (kind == u"fifo")
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else if (kind == u"zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else
            QVERIFY(QDir().mkdir(path));
        const auto lines = textfile::readLines(path, Limit);
        QCOMPARE(lines.has_value(), readable);
        if (readable)
            QCOMPARE(*lines, QStringList{QString(Limit, u'7')});
    }

    // Too big: kept aside, and written anew with its whole first lines (the
    // stored folder survives). Not a file: the reader gets the defaults,
    // and the FIFO is left as it is.
    void hugeOrStrangeSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("over the settings bound") << "huge";
        QTest::newRow("FIFO") << "fifo";
    }
    void hugeOrStrangeSettingsFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("WallPaperTimer.txt");
        const QByteArray huge = OldTimer + QByteArray(textfile::SettingsMaxBytes, '\n');
        if (kind == u"huge")
            test::writeFile(path, huge);
        else
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QString note;
        const QStringList lines = readSettings(settings::wallPaperTimer(path, "/p"), &note);
        if (kind == u"huge") {
            QCOMPARE(lines, (QStringList{"5", "/pictures", "5", "2"}));
            QCOMPARE(test::readFile(path), OldTimer);
            QCOMPARE(test::readFile(path + ".too-large"), huge);
            QVERIFY(note.contains(path + ".too-large"));
        } else {
            QCOMPARE(lines, (QStringList{"2", "/p", "0", "1"}));
            QVERIFY(note.isEmpty());
            struct stat st {};
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }

    void excludeListReadsPastTheSettingsBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Exclude.txt");
        const QStringList names(20000, QStringLiteral("holiday-0001.jpg"));
        QVERIFY(textfile::writeLines(path, names));
        QVERIFY(!textfile::readLines(path));
        QCOMPARE(textfile::readLines(path, textfile::ExcludeListMaxBytes), names);
    }
};

QTEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
