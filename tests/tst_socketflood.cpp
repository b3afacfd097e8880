// The built program under the X server in DISPLAY, rotating a picture a
// second, while a local process opens a thousand connections to its command
// socket and never writes a byte.

#include "support/testsupport.h"
#include "support/vellicorprocess.h"
#include "support/xobserver.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using vellicor::test::XObserver;

namespace {

constexpr int Patience = 30000; // ms; CI machines are slow and busy
constexpr int Connections = 1010;
// The descriptor limit most desktops give a program: the flood would use
// up all of it if every connection were kept.
constexpr rlim_t ProgramDescriptors = 1024;

int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Idle connections of the test's own, closed when it goes.
class Flood {
public:
    ~Flood() { close(); }

    // Connects `count` sockets to path, trying again while its queue is
    // full; `meanwhile` runs between rounds. The number connected.
    int open(const QByteArray &path, int count, const std::function<void()> &meanwhile)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        int connected = 0;
        QDeadlineTimer deadline(Patience);
        while (connected < count && !deadline.hasExpired()) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                m_fds.push_back(fd);
                ++connected;
                continue;
            }
            ::close(fd);
            if (errno != EAGAIN)
                break;
            meanwhile(); // its queue is full
            QTest::qWait(1);
        }
        return connected;
    }

    void close()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

} // namespace

class TestSocketFlood : public QObject {
    Q_OBJECT

private:
    XObserver m_x;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !m_x.usable())
            QSKIP("needs a 24-bit X server in DISPLAY (scripts/run-tests.sh starts one)");
        // The test itself holds every connection.
        rlimit limit;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        if (limit.rlim_max < rlim_t(Connections + 200))
            QSKIP("the descriptor limit is too low for the flood");
        limit.rlim_cur = qMax(limit.rlim_cur, qMin<rlim_t>(limit.rlim_max, 4096));
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    }

    void idleConnectionsLeaveTheProgramWorking()
    {
        QTemporaryDir root;
        const QString runtime = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        QProcessEnvironment env = vellicor::test::vellicorEnvironment(root.path(), runtime);
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        // Three pictures, a second each, in list order.
        const QString pictures = root.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkdir(pictures));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QImage image(32, 24, QImage::Format_RGB32);
            image.fill(colours[i]);
            QVERIFY(image.save(pictures + QStringLiteral("/%1.bmp").arg(i), "bmp"));
        }
        const QString data = root.filePath(QStringLiteral("data/Vellicor/"));
        vellicor::test::writeFile(data + QStringLiteral("WallPaperTimer.txt"),
                                  "1\r\n" + pictures.toUtf8() + "\r\n2\r\n2\r\n");
        vellicor::test::writeFile(data + QStringLiteral("order.txt"), "1\r\n");
        vellicor::test::writeFile(data + QStringLiteral("WallPaperIndex.txt"), "0\r\n");

        QProcess vellicor;
        vellicor.setProcessEnvironment(env);
        vellicor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vellicor.setChildProcessModifier([] {
            rlimit limit;
            if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
                limit.rlim_cur = qMin(limit.rlim_max, ProgramDescriptors);
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
        });
        vellicor.start(QStringLiteral(VELLICOR_BINARY));
        const auto end = qScopeGuard([&] {
            if (vellicor.state() != QProcess::NotRunning) {
                vellicor.kill();
                vellicor.waitForFinished();
            }
        });
        QVERIFY(vellicor.waitForStarted());
        const qint64 pid = vellicor.processId();

        // Each wallpaper it sets is a new root pixmap.
        xcb_pixmap_t shown = m_x.rootPixmap();
        int changes = 0;
        int mostDescriptors = 0;
        const auto watch = [&] {
            if (const xcb_pixmap_t now = m_x.rootPixmap(); now != shown && now != XCB_NONE) {
                shown = now;
                ++changes;
            }
            mostDescriptors = qMax(mostDescriptors, openDescriptors(pid));
        };
        const auto changesMore = [&](int more) {
            const int until = changes + more;
            QDeadlineTimer deadline(Patience);
            while (changes < until && !deadline.hasExpired() &&
                   vellicor.state() == QProcess::Running) {
                watch();
                QTest::qWait(20);
            }
            return changes >= until;
        };
        QVERIFY2(changesMore(2), "it does not rotate");
        // Fewest seen over a few ticks: a picture being read holds one more.
        int before = openDescriptors(pid);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(20);
            before = qMin(before, openDescriptors(pid));
        }

        Flood flood;
        mostDescriptors = 0;
        const int connected = flood.open(
            QFile::encodeName(runtime + QStringLiteral("/vellicor.socket")), Connections, watch);
        QCOMPARE(connected, Connections);
        QVERIFY2(changesMore(2), "the rotation stopped during the flood");
        const auto next = vellicor::test::runVellicor(env, {QStringLiteral("--next")});
        QVERIFY2(next.ended && next.status == 0, qPrintable(next.err));
        QVERIFY2(changesMore(1), "the rotation stopped during the flood");
        qInfo("%d idle connections; %d descriptors open at most, %d before", connected,
              mostDescriptors, before);
        // Held: a few peers and what the program uses anyway, never the flood.
        QVERIFY2(mostDescriptors < before + 32,
                 qPrintable(QStringLiteral("%1 descriptors open, %2 before the flood")
                                .arg(mostDescriptors)
                                .arg(before)));

        flood.close();
        QTRY_VERIFY_WITH_TIMEOUT(openDescriptors(pid) <= before, Patience);
        QVERIFY2(changesMore(1), "the rotation stopped after the flood");

        // A second flood, and the end of the session in the middle of it.
        QCOMPARE(flood.open(QFile::encodeName(runtime + QStringLiteral("/vellicor.socket")),
                            Connections, watch),
                 Connections);
        vellicor.terminate();
        QVERIFY2(vellicor.waitForFinished(Patience), "still running after SIGTERM");
        QCOMPARE(vellicor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(vellicor.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSocketFlood)
#include "tst_socketflood.moc"
