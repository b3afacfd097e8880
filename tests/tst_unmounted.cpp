// The built program under the X server in DISPLAY, rotating a folder of
// 3,000 pictures that is the mount point of a drive (a tmpfs of the test's
// own), while the drive is unmounted under it with `umount -l`: the folder
// stays, empty, and every listed picture is gone at once. Mounting needs
// root; other users skip.

#include "support/testsupport.h"
#include "support/vellicorprocess.h"
#include "support/xobserver.h"

#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using vellicor::test::XObserver;

namespace {

constexpr int Patience = 30000; // ms; CI machines are slow and busy
constexpr int Pictures = 3000;

QByteArray bmp(QColor colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "bmp");
    return bytes;
}

// Mounts a drive holding count pictures at the folder at. As a real drive
// does, it appears with its pictures already on it: they are written on a
// tmpfs mounted aside in staging, which is then bound over at in one step.
bool mountDrive(const QString &staging, const QString &at, const QByteArray &picture, int count)
{
    const QByteArray aside = QFile::encodeName(staging);
    if (!QDir().mkpath(staging) ||
        ::mount("tmpfs", aside.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0755") !=
            0)
        return false;
    for (int i = 0; i < count; ++i)
        vellicor::test::writeFile(
            staging + QStringLiteral("/p%1.bmp").arg(i, 4, 10, QLatin1Char('0')), picture);
    const bool bound =
        ::mount(aside.constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND, nullptr) == 0;
    // The drive stays reachable through at alone.
    ::umount2(aside.constData(), MNT_DETACH);
    return bound;
}

// The time the window thread takes to answer a command on its socket, in
// milliseconds; -1 when it gave no answer within the patience.
qint64 answerTime(const QByteArray &socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    QElapsedTimer clock;
    clock.start();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9)
        return -1;
    char answer[8] = {};
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, Patience) != 1 || ::read(fd, answer, sizeof answer) <= 0)
        return -1;
    return clock.elapsed();
}

qint64 residentKiB(qint64 pid)
{
    const QByteArray status = vellicor::test::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestUnmounted : public QObject {
    Q_OBJECT

private:
    XObserver m_x;

    // The colour at the middle of the wallpaper, once the program has set one.
    std::optional<QRgb> shownColour()
    {
        const xcb_pixmap_t pixmap = m_x.rootPixmap();
        return pixmap == XCB_NONE ? std::nullopt : m_x.wallpaperPixel(pixmap);
    }
    bool waitForColour(QRgb colour, const QProcess &vellicor)
    {
        QDeadlineTimer deadline(Patience);
        while (!deadline.hasExpired() && vellicor.state() == QProcess::Running) {
            if (shownColour() == colour)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !m_x.usable())
            QSKIP("needs a 24-bit X server in DISPLAY (scripts/run-tests.sh starts one)");
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
    }

    // One note says the pictures are gone, the window keeps answering, the
    // rotation goes on in the pictures folder, and the drive is taken up
    // again as soon as it is mounted.
    void driveUnmountedUnderItsMountPoint()
    {
        QTemporaryDir root;
        const QString runtime = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
        QProcessEnvironment env = vellicor::test::vellicorEnvironment(root.path(), runtime);
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        const QString drive = root.filePath(QStringLiteral("drive"));
        QVERIFY(QDir().mkdir(drive));
        const QByteArray target = QFile::encodeName(drive);
        if (!mountDrive(root.filePath(QStringLiteral("aside1")), drive, bmp(Qt::red), Pictures))
            QSKIP("tmpfs cannot be mounted here");
        const auto unmount = qScopeGuard([&] {
            while (::umount2(target.constData(), MNT_DETACH) == 0) {
            }
        });
        // The folder it shows meanwhile.
        const QString standIn = root.filePath(QStringLiteral("home/Pictures"));
        QVERIFY(QDir().mkpath(standIn));
        vellicor::test::writeFile(standIn + QStringLiteral("/blue.bmp"), bmp(Qt::blue));

        const QString data = root.filePath(QStringLiteral("data/Vellicor/"));
        vellicor::test::writeFile(data + QStringLiteral("WallPaperTimer.txt"),
                                  "1\r\n" + target + "\r\n1\r\n2\r\n");
        vellicor::test::writeFile(data + QStringLiteral("order.txt"), "1\r\n");
        vellicor::test::writeFile(data + QStringLiteral("WallPaperIndex.txt"), "0\r\n");

        QProcess vellicor;
        vellicor.setProcessEnvironment(env);
        vellicor.start(QStringLiteral(VELLICOR_BINARY));
        const auto end = qScopeGuard([&] {
            if (vellicor.state() != QProcess::NotRunning) {
                vellicor.kill();
                vellicor.waitForFinished();
            }
        });
        QVERIFY(vellicor.waitForStarted());
        const qint64 pid = vellicor.processId();
        const QByteArray socket = QFile::encodeName(runtime + QStringLiteral("/vellicor.socket"));
        QVERIFY2(waitForColour(qRgb(255, 0, 0), vellicor), "the drive's pictures are not shown");
        QTRY_VERIFY_WITH_TIMEOUT(answerTime(socket) >= 0, Patience);
        const qint64 rssBefore = residentKiB(pid);

        QVERIFY(::umount2(target.constData(), MNT_DETACH) == 0);
        // The window's answers over the next changes, one a second.
        qint64 slowest = 0;
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 4000) {
            const qint64 answer = answerTime(socket);
            QVERIFY2(answer >= 0, "the window gave no answer");
            slowest = qMax(slowest, answer);
            QTest::qWait(20);
        }
        QVERIFY2(waitForColour(qRgb(0, 0, 255), vellicor),
                 "the rotation did not go on in the pictures folder");
        const qint64 rssAfter = residentKiB(pid);
        qInfo("%d pictures gone: the window answered within %lld ms at most; resident memory "
              "%lld KiB before, %lld KiB after",
              Pictures, slowest, rssBefore, rssAfter);

        // Back once the drive is mounted again, with its pictures.
        QVERIFY(mountDrive(root.filePath(QStringLiteral("aside2")), drive, bmp(Qt::green), 3));
        QVERIFY2(waitForColour(qRgb(0, 255, 0), vellicor), "the drive was not taken up again");

        vellicor.terminate();
        QVERIFY2(vellicor.waitForFinished(Patience), "still running after SIGTERM");
        QCOMPARE(vellicor.exitCode(), 0);
        // Without a tray every note also goes to standard error.
        QStringList notes;
        for (const QByteArray &line : vellicor.readAllStandardError().split('\n')) {
            if (line.startsWith("Vellicor: "))
                notes.append(QString::fromUtf8(line));
        }
        qInfo("%d notes", int(notes.size()));
        QVERIFY2(notes.size() == 1, qPrintable(notes.mid(0, 5).join(u'\n')));
        QVERIFY(notes.first().contains(drive));
        QVERIFY(notes.first().contains(standIn));
    }
};

QTEST_GUILESS_MAIN(TestUnmounted)
#include "tst_unmounted.moc"
