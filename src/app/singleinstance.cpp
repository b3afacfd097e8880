#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellicor {

namespace {
constexpr int WaitMs = 2000;
constexpr int ShortWaitMs = 200;
// "activate" is what every Vellicor has sent to bring the window forward.
const QByteArray ShowLine = "activate";
const QByteArray NextLine = "next";

// The socket is a plain Unix stream socket at a path, through the system
// calls rather than QLocalSocket: QtNetwork would cost every start its
// libraries. It is the same socket QLocalServer made, so a running
// Vellicor of either kind takes the command.
bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

bool handOver(const QString &socketPath, int waitMs, SingleInstance::Command command)
{
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(socketPath), &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Bounds both the wait for a full queue of connections and the write.
    const timeval wait = {waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (connected) {
        const QByteArray line =
            (command == SingleInstance::Command::Next ? NextLine : ShowLine) + '\n';
        for (qsizetype sent = 0; sent < line.size();) {
            const ssize_t n = ::send(fd, line.constData() + sent,
                                     std::size_t(line.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += n;
        }
    }
    ::close(fd);
    return connected;
}

// One peer's conversation: at most one line, then the socket is closed.
struct Peer {
    explicit Peer(int fd) : fd(fd) {}
    ~Peer() { ::close(fd); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    int fd;
    QByteArray line;
};

// Whether the folder is one only this user can enter: a folder itself, not a
// symbolic link, owned by the user, mode 0700. A folder that does not exist
// yet is created so; the mode of one that exists is never changed, since it
// may be anybody's: a home folder, a folder shared on purpose.
bool isPrivateFolder(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), S_IRWXU) == 0) {
        // Ours alone, whatever the umask took away.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool fixed = ::fchmod(fd, S_IRWXU) == 0;
        ::close(fd);
        if (!fixed)
            return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st;
    return ::lstat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 07777) == S_IRWXU;
}
} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
}

SingleInstance::~SingleInstance()
{
    if (m_listener < 0)
        return;
    delete m_accepting;
    ::unlink(m_socketPath.constData()); // before the lock goes
    ::close(m_listener);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath() + QStringLiteral("/vellicor-") + QString::number(::getuid());
}

bool SingleInstance::claim(Command command)
{
    // Only a folder of this user's, closed to others, is trusted with the
    // lock and the socket; in any other folder Vellicor runs alone rather
    // than talk to whatever listens there, or let others talk to it.
    if (!isPrivateFolder(m_folder))
        return true;
    const QString socketPath = m_folder + QStringLiteral("/vellicor.socket");
    // A running Vellicor answers on its socket at once.
    if (handOver(socketPath, ShortWaitMs, command))
        return false;
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/vellicor.lock"));
    m_lock->setStaleLockTime(0); // only a lock of a dead process is stale
    if (!m_lock->tryLock(WaitMs)) {
        // Another one is starting at this very moment: ask it once it listens.
        handOver(socketPath, WaitMs, command);
        return false;
    }
    listen(socketPath);
    return true;
}

void SingleInstance::listen(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return; // runs alone
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(path.constData()); // left by a process that died; the lock is ours
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    m_socketPath = path;
    m_listener = fd;
    m_accepting = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
}

void SingleInstance::acceptPeers()
{
    int fd;
    while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        auto peer = std::make_shared<Peer>(fd);
        auto *reading = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // The notifier holds the peer: deleting it closes the socket.
        connect(reading, &QSocketNotifier::activated, this, [this, peer, reading] {
            char buffer[MaxLineBytes + 1];
            const ssize_t n =
                ::read(peer->fd, buffer, std::size_t(MaxLineBytes + 1 - peer->line.size()));
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n > 0)
                peer->line.append(buffer, n);
            const qsizetype end = peer->line.indexOf('\n');
            if (n > 0 && end < 0 && peer->line.size() <= MaxLineBytes)
                return; // the rest of the line is yet to come
            reading->setEnabled(false);
            reading->deleteLater();
            // Whatever a peer sends, the most it can cause is one of these.
            const QByteArray line = peer->line.left(end + 1);
            if (end >= 0 && line == ShowLine + '\n')
                emit activationRequested();
            else if (end >= 0 && line == NextLine + '\n')
                emit nextRequested();
        });
    }
}

} // namespace vellicor
