// One Vellicor per user: the lock and the command socket in a private runtime
// folder, what a peer on the socket can do, and later starts of the program
// itself that hand their command over, or cannot.

#include "app/commandsocket.h"
#include "app/singleinstance.h"
#include "support/testsupport.h"
#include "support/vellicorprocess.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace vellicor;
using vellicor::test::runVellicor;
using vellicor::test::vellicorEnvironment;

namespace {

constexpr uid_t Nobody = 65534;
// Long enough for a peer the running one drops after CommandServer::PeerTimeoutMs.
constexpr int Patience = 15000;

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

bool giveToNobody(const QString &path)
{
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

bool usedForTheLock(const QString &folder)
{
    return QFile::exists(folder + QStringLiteral("/vellicor.lock")) ||
           QFile::exists(folder + QStringLiteral("/vellicor.socket"));
}

QString socketIn(const QString &folder) { return folder + QStringLiteral("/vellicor.socket"); }

// A peer of the test's own: connected, it has sent `bytes`.
std::unique_ptr<QLocalSocket> connectPeer(const QString &socket, const QByteArray &bytes)
{
    auto peer = std::make_unique<QLocalSocket>();
    peer->connectToServer(socket);
    if (!peer->waitForConnected(Patience))
        return nullptr;
    peer->write(bytes);
    peer->flush();
    return peer;
}

// What the running one answers to `bytes`, read until it ends the
// conversation; the test's event loop serves the instance meanwhile.
QByteArray answerTo(const QString &socket, const QByteArray &bytes)
{
    const std::unique_ptr<QLocalSocket> peer = connectPeer(socket, bytes);
    if (!peer)
        return "(no connection)";
    QByteArray answer;
    QDeadlineTimer deadline(Patience);
    while (peer->state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(10);
        answer += peer->readAll();
    }
    return answer + peer->readAll();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // A runtime folder that is not the user's own alone is left as it was,
    // and the private fallback folder holds the lock and the socket instead.
    void untrustedFolderFallsBack_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("ofAnotherUser");

        QTest::newRow("home folder, 0755") << 0755 << false << false;
        QTest::newRow("shared folder, 0777") << 0777 << false << false;
        QTest::newRow("shared with the group, 0770") << 0770 << false << false;
        QTest::newRow("sticky shared folder, 1777") << 01777 << false << false;
        QTest::newRow("link to a private folder") << 0700 << true << false;
        QTest::newRow("another user's private folder") << 0700 << false << true;
    }
    void untrustedFolderFallsBack()
    {
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QFETCH(bool, ofAnotherUser);
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(real, mode));
        if (ofAnotherUser && !giveToNobody(real))
            QSKIP("only root can give a folder to another user");
        QString folder = real;
        if (throughLink) {
            folder = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(real, folder));
        }
        const QString fallback = dir.filePath(QStringLiteral("vellicor-own"));

        SingleInstance first(folder, fallback);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        first.serve();
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        QCOMPARE(answerTo(socketIn(fallback), "activate\n"), QByteArray("ok\n"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(modeOf(real), mode);
        QVERIFY(!usedForTheLock(real));
        QCOMPARE(modeOf(fallback), 0700);

        // With no folder to trust at all it still runs, and says so.
        SingleInstance alone(folder, folder);
        QCOMPARE(alone.claim(), SingleInstance::Claim::Alone);
        QVERIFY(alone.message().contains(folder));
    }

    // The fallback under the temporary folder is Vellicor's own: it is made
    // private, and usable, whatever the umask takes away.
    void missingFolderIsCreatedPrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("vellicor-runtime"));
        const mode_t umask = ::umask(0222); // would leave the owner without write
        SingleInstance first(folder);
        const SingleInstance::Claim claimed = first.claim();
        ::umask(umask);
        QCOMPARE(claimed, SingleInstance::Claim::First);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(socketIn(folder)) & 0077, 0);
        first.serve();
        QCOMPARE(answerTo(socketIn(folder), "next\n"), QByteArray("ok\n"));
    }

    // On the socket only a known line, whole, does anything, and only that
    // is answered; every conversation ends, one that stops short too.
    void commandsOnTheSocket_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("shows");
        QTest::addColumn<int>("nexts");
        const QByteArray ok = "ok\n", none;
        QTest::newRow("show") << QByteArray("activate\n") << ok << 1 << 0;
        QTest::newRow("next") << QByteArray("next\n") << ok << 0 << 1;
        QTest::newRow("two lines: the first only") << QByteArray("next\nactivate\n") << ok << 0 << 1;
        QTest::newRow("nothing") << QByteArray() << none << 0 << 0;
        QTest::newRow("no line end") << QByteArray("next") << none << 0 << 0;
        QTest::newRow("other case") << QByteArray("NEXT\n") << none << 0 << 0;
        QTest::newRow("longer word") << QByteArray("nextx\n") << none << 0 << 0;
        QTest::newRow("blank line") << QByteArray("\n") << none << 0 << 0;
        QTest::newRow("binary") << QByteArray("\x00next\n\xff", 8) << none << 0 << 0;
        QTest::newRow("over-long line") << QByteArray(100000, 'x') + "\nnext\n" << none << 0 << 0;
    }
    void commandsOnTheSocket()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answer);
        QFETCH(int, shows);
        QFETCH(int, nexts);
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        first.serve();
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        QSignalSpy next(&first, &SingleInstance::nextRequested);

        QCOMPARE(answerTo(socketIn(dir.path()), sent), answer);
        QCOMPARE(shown.count(), shows);
        QCOMPARE(next.count(), nexts);
        QCOMPARE(answerTo(socketIn(dir.path()), "next\n"), QByteArray("ok\n"));
        QCOMPARE(next.count(), nexts + 1);
    }

    // Peers that connect and never finish a line hold a slot each for a
    // while only; one that finds every slot taken is answered "busy" at
    // once, unless its whole command is there already: that one is taken.
    void idlePeersAreDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a line") << QByteArray("ne");
    }
    void idlePeersAreDropped()
    {
        QFETCH(QByteArray, sent);
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        first.serve();
        QSignalSpy next(&first, &SingleInstance::nextRequested);
        const QString socket = socketIn(dir.path());

        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < CommandServer::MaxPeers; ++i) {
            idle.push_back(connectPeer(socket, sent));
            QVERIFY(idle.back());
        }
        QCOMPARE(answerTo(socket, "ne"), QByteArray("busy\n"));
        QCOMPARE(answerTo(socket, "next\n"), QByteArray("ok\n"));
        QCOMPARE(next.count(), 1);
        for (const auto &peer : idle)
            QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QLocalSocket::UnconnectedState, Patience);
        QCOMPARE(answerTo(socket, "next\n"), QByteArray("ok\n"));
        QCOMPARE(next.count(), 2);
    }

    // Idle peers that come back as soon as they are dropped keep every slot
    // taken; `vellicor --next` still gets through, at its first try.
    void returningIdlePeersDoNotKeepNextOut()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        first.serve();
        QSignalSpy next(&first, &SingleInstance::nextRequested);
        const QString socket = socketIn(dir.path());
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        int returns = 0;
        for (int i = 0; i < CommandServer::MaxPeers; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            QLocalSocket *peer = flood.back().get();
            connect(peer, &QLocalSocket::disconnected, peer, [peer, socket, &returns] {
                ++returns;
                peer->connectToServer(socket);
            });
            peer->connectToServer(socket);
            QVERIFY(peer->waitForConnected(Patience));
        }
        const auto run =
            runVellicor(vellicorEnvironment(dir.path(), dir.path()), {QStringLiteral("--next")});
        QVERIFY2(run.ended && run.status == 0, qPrintable(run.err));
        QCOMPARE(next.count(), 1);
        // Dropped and back meanwhile: the flood went on.
        QTRY_VERIFY_WITH_TIMEOUT(returns >= CommandServer::MaxPeers, Patience);
        for (const auto &peer : flood)
            peer->disconnect();
    }

    // A listen queue that is full (a thousand starts at once) is waited out:
    // the later start asks again until its time is up, and gets through once
    // the running one takes connections again.
    void fullQueueIsWaitedOut()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First); // listens, takes nothing yet
        QSignalSpy next(&first, &SingleInstance::nextRequested);
        const QByteArray path = QFile::encodeName(socketIn(dir.path()));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        // The queue is long: the test holds every connection in it.
        rlimit limit;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        if (limit.rlim_max < rlim_t(SOMAXCONN + 200))
            QSKIP("the descriptor limit is too low to fill the queue");
        limit.rlim_cur = qMax(limit.rlim_cur, rlim_t(SOMAXCONN + 200));
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
        std::vector<int> queued;
        const auto closeQueued = qScopeGuard([&] {
            for (int fd : queued)
                ::close(fd);
        });
        int error = 0;
        while (error != EAGAIN && queued.size() < 100000) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            QVERIFY(fd >= 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                queued.push_back(fd);
                continue;
            }
            error = errno;
            ::close(fd);
        }
        QCOMPARE(error, EAGAIN);

        QProcess second;
        second.setProcessEnvironment(vellicorEnvironment(dir.path(), dir.path()));
        second.start(QStringLiteral(VELLICOR_BINARY), {QStringLiteral("--next")});
        QVERIFY(second.waitForStarted(Patience));
        QTest::qWait(1000); // the queue stays full for a second
        QCOMPARE(second.state(), QProcess::Running);
        first.serve();
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, Patience);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QCOMPARE(next.count(), 1);
    }

    // The program itself, started with XDG_RUNTIME_DIR naming a folder it
    // cannot trust: it leaves it alone, and a second start still finds the
    // first through Vellicor's own folder and hands its command over.
    void programFallsBackFromAnUntrustedRuntimeFolder_data()
    {
        QTest::addColumn<bool>("ofAnotherUser");
        QTest::newRow("shared folder, 0777") << false;
        QTest::newRow("another user's private folder") << true;
    }
    void programFallsBackFromAnUntrustedRuntimeFolder()
    {
        QFETCH(bool, ofAnotherUser);
        QTemporaryDir dir;
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        const int mode = ofAnotherUser ? 0700 : 0777;
        QVERIFY(makeFolder(runtime, mode));
        if (ofAnotherUser && !giveToNobody(runtime))
            QSKIP("only root can give a folder to another user");
        const QProcessEnvironment env = vellicorEnvironment(dir.path(), runtime);

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(VELLICOR_BINARY));
        const auto stop = qScopeGuard([&] {
            first.terminate();
            if (!first.waitForFinished(Patience))
                first.kill();
            first.waitForFinished();
        });
        QVERIFY(first.waitForStarted());
        // Its data folder is set up after the single-instance check.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dir.filePath(QStringLiteral("data/Vellicor/FolderPath.txt"))), 4 * Patience);

        for (const QString &option : {QStringLiteral("--next"), QStringLiteral("--show")}) {
            const auto second = runVellicor(env, {option});
            QVERIFY2(second.ended && second.status == 0, qPrintable(second.err));
        }
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(modeOf(runtime), mode);
        QVERIFY(!usedForTheLock(runtime));
        QVERIFY(usedForTheLock(
            dir.filePath(QStringLiteral("tmp/vellicor-%1").arg(::geteuid()))));
    }

    // A command that nobody takes ends in failure, with a word on standard
    // error; something at the socket's place that is not the user's own
    // socket is neither talked to nor replaced, and no Vellicor starts.
    void commandNotTaken_data()
    {
        QTest::addColumn<QString>("atThePath");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("listenerHears");
        const QStringList next{QStringLiteral("--next")};
        QTest::newRow("link to a listener, --next") << "link" << next << false;
        QTest::newRow("link to a listener, plain start") << "link" << QStringList() << false;
        QTest::newRow("socket of another user") << "nobody's socket" << next << false;
        QTest::newRow("a file") << "file" << QStringList{QStringLiteral("--show")} << false;
        QTest::newRow("listener that never answers") << "silent listener" << next << true;
    }
    void commandNotTaken()
    {
        QFETCH(QString, atThePath);
        QFETCH(QStringList, arguments);
        QFETCH(bool, listenerHears);
        QTemporaryDir dir;
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(runtime, 0700));
        const QString path = socketIn(runtime);

        QLocalServer listener;
        if (atThePath == QLatin1String("link")) {
            QVERIFY(listener.listen(dir.filePath(QStringLiteral("elsewhere.socket"))));
            QVERIFY(QFile::link(listener.fullServerName(), path));
        } else if (atThePath == QLatin1String("file")) {
            vellicor::test::writeFile(path, "keep\n");
        } else {
            QVERIFY(listener.listen(path));
            if (atThePath == QLatin1String("nobody's socket") && !giveToNobody(path))
                QSKIP("only root can give a socket to another user");
        }

        const auto run = runVellicor(vellicorEnvironment(dir.path(), runtime), arguments);
        QVERIFY2(run.ended, "it ran on");
        QVERIFY2(run.status > 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("vellicor: ")) && run.err.contains(path),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("data/Vellicor/FolderPath.txt"))));
        if (listenerHears) {
            // A Vellicor of an earlier build gives no answer, but still acts.
            QVERIFY(listener.waitForNewConnection(Patience));
            QLocalSocket *peer = listener.nextPendingConnection();
            QTRY_VERIFY(peer->canReadLine() || peer->state() != QLocalSocket::ConnectedState);
            QCOMPARE(peer->readLine(), QByteArray("next\n"));
        } else {
            QVERIFY(!listener.hasPendingConnections());
            if (atThePath == QLatin1String("link"))
                QVERIFY(QFileInfo(path).isSymLink());
            if (atThePath == QLatin1String("file"))
                QCOMPARE(vellicor::test::readFile(path), QByteArray("keep\n"));
        }
    }

    // A running one that answers "busy" to every try is said to have stayed
    // busy, not to have given no answer.
    void stayingBusyIsSaid()
    {
        QTemporaryDir dir;
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(makeFolder(runtime, 0700));
        QLocalServer listener;
        QVERIFY(listener.listen(socketIn(runtime)));
        int tries = 0;
        connect(&listener, &QLocalServer::newConnection, &listener, [&] {
            while (QLocalSocket *peer = listener.nextPendingConnection()) {
                ++tries;
                peer->write("busy\n");
                peer->disconnectFromServer();
            }
        });
        const auto run =
            runVellicor(vellicorEnvironment(dir.path(), runtime), {QStringLiteral("--next")});
        QVERIFY2(run.ended && run.status == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("stayed busy")) &&
                     !run.err.contains(QStringLiteral("it gave no answer")),
                 qPrintable(run.err));
        QVERIFY(tries > 1);
    }

    // The program's own options, from a terminal without a display: all is
    // said before Qt would need one.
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
        QTest::newRow("--bogus") << QStringList{"--bogus"} << 2 << "" << "Usage: vellicor";
        QTest::newRow("stray argument") << QStringList{"picture.jpg"} << 2 << "" << "Usage: vellicor";
        QTest::newRow("Qt's options are no error")
            << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "--version"} << 0
            << "Vellicor 1.5.8" << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELLICOR_BINARY), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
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
