/*
 * Speaks Sway's IPC over a Unix socket and prepares paths for its commands. request opens a fresh
 * connection for each message, sends the header and payload, and reads one reply, with every wait
 * drawn from a single deadline. socketPath finds the socket to pass to it, and commandArgument
 * fits a path into the commands sent through it.
 */
#include "swayipc.h"

#include "procinfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellicor::platform::sway {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = 6;
// Six magic bytes, then two 32-bit numbers: 14 bytes.
constexpr qsizetype headerSize = magicSize + 8;
// Far above any reply this program asks for; a length beyond it is garbage.
constexpr quint32 maxReply = 16 * 1024 * 1024;

// Owns the descriptor and closes it when it goes out of scope, so each early return in request
// drops the connection; copying is deleted so the descriptor is never closed twice.
class Socket {
public:
    // SOCK_CLOEXEC keeps programs started by this one from inheriting the connection.
    Socket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Must be called right after the failing call, before anything else can change errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // Each poll waits for the time left, at most a minute; after EINTR it polls again with the
        // time recomputed, and an expired deadline gives 0 and so a timeout.
        const int n = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 60000)));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

bool isSocket(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

} // namespace

Answer request(const QString &socketPath, Message type, const QByteArray &payload, int timeoutMs)
{
    Answer answer;
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed, and the name must leave room for the terminating zero byte that this
    // provides.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        answer.error = QStringLiteral("the socket name \"%1\" is not usable").arg(socketPath);
        return answer;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    Socket socket;
    if (socket.fd() < 0 ||
        ::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        answer.error = QStringLiteral("cannot connect to %1 (%2)").arg(socketPath, systemError());
        return answer;
    }

    QByteArray message(magic, magicSize);
    const quint32 header[2] = {quint32(payload.size()), quint32(type)};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitFor(socket.fd(), POLLOUT, deadline)) {
            answer.error = QStringLiteral("Sway did not take the message in time");
            return answer;
        }
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than a SIGPIPE that would
        // end the program. A partial send is continued; EINTR and EAGAIN count as nothing sent.
        const ssize_t n = ::send(socket.fd(), message.constData() + sent,
                                 size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            answer.error = QStringLiteral("cannot write to %1 (%2)").arg(socketPath, systemError());
            return answer;
        }
        sent += std::max<ssize_t>(n, 0);
    }

    QByteArray reply;
    // First the 14-byte header is wanted; once it has arrived, the payload length is added, so a
    // 200-byte reply makes 214.
    qsizetype wanted = headerSize;
    while (reply.size() < wanted) {
        if (!waitFor(socket.fd(), POLLIN, deadline)) {
            answer.error = QStringLiteral("Sway did not answer in time");
            return answer;
        }
        char buffer[65536];
        // Reading no more than is still wanted makes the reply exactly 14 bytes when the header is
        // checked below.
        const ssize_t n = ::recv(socket.fd(), buffer,
                                 size_t(std::min<qsizetype>(sizeof buffer, wanted - reply.size())), 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            answer.error = QStringLiteral("Sway closed the connection without an answer");
            return answer;
        }
        reply.append(buffer, std::max<ssize_t>(n, 0));
        if (wanted == headerSize && reply.size() == headerSize) {
            quint32 got[2];
            std::memcpy(got, reply.constData() + magicSize, sizeof got);
            // The reply must carry the magic, a plausible length and the same type as the request.
            if (!reply.startsWith(magic) || got[0] > maxReply || got[1] != quint32(type)) {
                answer.error = QStringLiteral("%1 does not speak Sway's IPC").arg(socketPath);
                return answer;
            }
            wanted += got[0];
        }
    }
    answer.ok = true;
    answer.payload = reply.mid(headerSize);
    return answer;
}

QString socketPath()
{
    const QString given = qEnvironmentVariable("SWAYSOCK");
    if (isSocket(given))
        return given;
    // Started apart from Sway (a service of the user's systemd, say), the
    // program may lack SWAYSOCK; Sway names its socket after the user and its
    // own process.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    // Matches names such as sway-ipc.<uid>.<pid>.sock of this user; the pid is checked below.
    const QRegularExpression pattern(
        QStringLiteral("^sway-ipc\\.%1\\.(\\d+)\\.sock$").arg(::getuid()));
    QString found;
    // QDir::System makes sockets listed.
    const QStringList names = QDir(runtime).entryList(QDir::System | QDir::Hidden);
    for (const QString &entry : names) {
        const QRegularExpressionMatch match = pattern.match(entry);
        const qint64 pid = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The pid must name a running process called sway, which skips sockets left behind by a
        // Sway that has ended.
        if (pid <= 0 || !proc::running({pid, 0}) || proc::name(pid) != "sway")
            continue;
        if (!found.isEmpty())
            return {}; // two Sways: which one shows this program is not known
        found = runtime + u'/' + entry;
    }
    // Also empty when nothing matched, since isSocket refuses an empty path.
    return isSocket(found) ? found : QString();
}

QByteArray commandArgument(const QString &absolutePath)
{
    const QByteArray path = QFile::encodeName(absolutePath);
    // The leading slash stays outside the quotes, so only the rest is quoted.
    if (!path.startsWith('/') || path.contains('\n') || path.contains('\r'))
        return {};
    QByteArray argument = "/'";
    // Example: "/a b'c" becomes /'a'" "'b'"'"'c'.
    for (const char c : path.mid(1)) {
        switch (c) {
        case '\'':
            argument += "'\"'\"'";
            break;
        case ' ':
            // Never two blanks in a row either: Sway puts a backslash between
            // them before wordexp(), which single quotes would keep.
            argument += "'\" \"'";
            break;
        case '\\':
        case '$':
            // A backslash or '$' closes the quote, is escaped with a backslash, and reopens it:
            // '$' becomes '\$'.
            argument += "'\\";
            argument += c;
            argument += '\'';
            break;
        default:
            argument += c;
        }
    }
    argument += '\'';
    return argument;
}

} // namespace vellicor::platform::sway
