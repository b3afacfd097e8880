// Single instance in runtime folders that are not Vellicor's to change: a
// home folder, a folder shared with others, a link to somewhere else.

#include "app/singleinstance.h"
#include "support/testsupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vellicor;

namespace {

// The mode bits of a path itself, not of what a link points to; -1 when
// it does not exist.
int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool makeFolder(const QString &path, int mode)
{
    return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

bool usedForTheLock(const QString &folder)
{
    return QFile::exists(folder + QStringLiteral("/vellicor.lock")) ||
           QFile::exists(folder + QStringLiteral("/vellicor.socket"));
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // Vellicor runs alone there, and the folder is left as it was.
    void folderNotPrivateIsLeftAlone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");

        QTest::newRow("home folder, 0755") << 0755 << false;
        QTest::newRow("shared folder, 0777") << 0777 << false;
        QTest::newRow("shared with the group, 0770") << 0770 << false;
        QTest::newRow("sticky shared folder, 1777") << 01777 << false;
        QTest::newRow("link to a private folder") << 0700 << true;
    }
    void folderNotPrivateIsLeftAlone()
    {
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(real, mode));
        QString folder = real;
        if (throughLink) {
            folder = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(real, folder));
        }

        SingleInstance first(folder);
        QVERIFY(first.claim());
        SingleInstance second(folder);
        QVERIFY(second.claim()); // alone too: nothing to find the first by

        QCOMPARE(modeOf(real), mode);
        QVERIFY(!usedForTheLock(real));
    }

    void privateFolderFindsTheRunningOne()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(folder, 0700));
        SingleInstance first(folder);
        QVERIFY(first.claim());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        SingleInstance second(folder);
        QVERIFY(!second.claim());
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(modeOf(folder), 0700);
    }

    // The socket is the one QLocalServer makes: a Vellicor of an earlier
    // build, still running, takes the command. The first one's socket is
    // closed to others, and goes with it.
    void socketOfAnEarlierBuild()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vellicor.socket"));
        {
            QLocalServer earlier;
            QVERIFY(earlier.listen(path));
            SingleInstance second(dir.path());
            QVERIFY(!second.claim(SingleInstance::Command::Next));
            QTRY_VERIFY(earlier.hasPendingConnections());
            QLocalSocket *peer = earlier.nextPendingConnection();
            QTRY_VERIFY(peer->canReadLine() || peer->state() != QLocalSocket::ConnectedState);
            QCOMPARE(peer->readLine(), QByteArray("next\n"));
        }
        {
            SingleInstance first(dir.path());
            QVERIFY(first.claim());
            QCOMPARE(modeOf(path) & 0077, 0);
        }
        QVERIFY(!usedForTheLock(dir.path()));
    }

    // The fallback under the temporary folder is Vellicor's own: it is made
    // private, and usable, whatever the umask takes away.
    void missingFolderIsCreatedPrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("vellicor-runtime"));
        const mode_t umask = ::umask(0222); // would leave the owner without write
        SingleInstance first(folder);
        const bool claimed = first.claim();
        ::umask(umask);
        QVERIFY(claimed);
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(usedForTheLock(folder));
        SingleInstance second(folder);
        QVERIFY(!second.claim());
    }

    // The program itself, started with XDG_RUNTIME_DIR naming a shared folder.
    void programLeavesASharedRuntimeFolderAlone()
    {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(makeFolder(shared, 0777));
        const QString data = dir.filePath(QStringLiteral("data"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "SESSION_MANAGER"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));

        QProcess vellicor;
        vellicor.setProcessEnvironment(env);
        vellicor.setProcessChannelMode(QProcess::MergedChannels);
        vellicor.start(QStringLiteral(VELLICOR_BINARY));
        const auto stop = qScopeGuard([&] {
            vellicor.terminate();
            if (!vellicor.waitForFinished(10000))
                vellicor.kill();
            vellicor.waitForFinished();
        });
        QVERIFY(vellicor.waitForStarted());
        // Its data folder is set up after the single-instance check.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + QStringLiteral("/Vellicor/FolderPath.txt")),
                                 20000);
        QCOMPARE(vellicor.state(), QProcess::Running);
        QCOMPARE(modeOf(shared), 0777);
        QVERIFY(!usedForTheLock(shared));
    }

    // A second start hands its command over; on the socket only a known
    // line, whole, does anything.
    void commandsOnTheSocket_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("shows");
        QTest::addColumn<int>("nexts");
        QTest::newRow("show") << QByteArray("activate\n") << 1 << 0;
        QTest::newRow("next") << QByteArray("next\n") << 0 << 1;
        QTest::newRow("two lines: the first only") << QByteArray("next\nactivate\n") << 0 << 1;
        QTest::newRow("no line end") << QByteArray("next") << 0 << 0;
        QTest::newRow("other case") << QByteArray("NEXT\n") << 0 << 0;
        QTest::newRow("longer word") << QByteArray("nextx\n") << 0 << 0;
        QTest::newRow("blank line") << QByteArray("\n") << 0 << 0;
        QTest::newRow("binary") << QByteArray("\x00next\n\xff", 8) << 0 << 0;
        QTest::newRow("over-long line") << QByteArray(100000, 'x') + "\nnext\n" << 0 << 0;
    }
    void commandsOnTheSocket()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, shows);
        QFETCH(int, nexts);
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        QSignalSpy next(&first, &SingleInstance::nextRequested);
        QLocalSocket peer;
        peer.connectToServer(dir.filePath(QStringLiteral("vellicor.socket")));
        QVERIFY(peer.waitForConnected(5000));
        peer.write(sent);
        peer.flush();
        // The first instance ends a conversation after one line, or at once
        // after a line too long; a peer that stops short is simply left.
        QTest::qWait(200);
        QCOMPARE(shown.count(), shows);
        QCOMPARE(next.count(), nexts);

        SingleInstance second(dir.path());
        QVERIFY(!second.claim(SingleInstance::Command::Next));
        QTRY_COMPARE(next.count(), nexts + 1);
        QCOMPARE(shown.count(), shows);
    }

    // The program's own options, from a terminal.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // expected in standard output
        QTest::addColumn<QString>("err"); // expected in standard error
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--next" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: vellicor [options]" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Vellicor 1.5.8" << "";
        QTest::newRow("unknown option") << QStringList{"--nxt"} << 2 << "" << "Unknown option 'nxt'";
        QTest::newRow("stray argument") << QStringList{"picture.jpg"} << 2 << "" << "Usage: vellicor";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY")); // help and version need no display
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELLICOR_BINARY), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), status);
        const QString stdoutText = QString::fromUtf8(process.readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.contains(out), qPrintable(stdoutText));
        if (!err.isEmpty())
            QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
