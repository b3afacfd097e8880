#include "commandsocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellicor {

namespace {
const QByteArray OkAnswer = "ok\n";
const QByteArray BusyAnswer = "busy\n";
// A burst of connections is taken in rounds, so that the window thread
// gets back to its other work between them.
constexpr int AcceptsPerRound = 64;
// After the process ran out of descriptors or memory, accepting waits this
// long instead of trying again at once, which would only spin.
constexpr int AcceptPauseMs = 500;
// Between two tries while the running Vellicor is busy or its queue is full.
constexpr int RetryMs = 100;

bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// A short answer to a fresh peer fits its empty buffer; a peer that has
// gone already is no matter.
void answer(int fd, const QByteArray &text)
{
    [[maybe_unused]] const ssize_t n =
        ::send(fd, text.constData(), std::size_t(text.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The line a peer has sent already, without its line end, left where it
// is; a null array when no whole line is waiting.
QByteArray waitingLine(int fd)
{
    char buffer[CommandServer::MaxLineBytes + 1];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_PEEK);
    if (n <= 0)
        return {};
    const QByteArray line(buffer, n);
    const qsizetype end = line.indexOf('\n');
    return end < 0 ? QByteArray() : line.left(end);
}
} // namespace

// One peer's conversation: at most one line, at most PeerTimeoutMs long.
// The descriptor is declared before the notifier watching it, so that the
// notifier goes first.
class CommandServer::Peer : public QObject {
public:
    Peer(int fd, CommandServer *server)
        : QObject(server), m_fd(fd), m_reading(fd, QSocketNotifier::Read), m_server(server)
    {
        ++server->m_peers;
        connect(&m_reading, &QSocketNotifier::activated, this, &Peer::read);
        m_timeout.setSingleShot(true);
        // A last look before the peer is dropped: on a busy window thread
        // its line may have come with the timeout.
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            if (waitingLine(m_fd.fd).isNull())
                end();
            else
                read();
        });
        m_timeout.start(PeerTimeoutMs);
    }

private:
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    void read()
    {
        char buffer[MaxLineBytes + 1];
        const ssize_t n = ::read(m_fd.fd, buffer, std::size_t(MaxLineBytes + 1 - m_line.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            m_line.append(buffer, n);
        const qsizetype lineEnd = m_line.indexOf('\n');
        if (n > 0 && lineEnd < 0 && m_line.size() <= MaxLineBytes)
            return; // the rest of the line is yet to come
        const QByteArray command = lineEnd >= 0 ? m_line.left(lineEnd) : QByteArray();
        const bool known = lineEnd >= 0 && m_server->m_commands.contains(command);
        // Answered as soon as it is taken: what it causes may open a box
        // that waits for the user.
        if (known)
            answer(m_fd.fd, OkAnswer);
        CommandServer *server = m_server;
        end();
        if (known)
            emit server->received(command);
    }

    // Closes at once and frees the slot; the object itself goes later, as
    // this may run inside its own notifier's signal.
    void end()
    {
        m_reading.setEnabled(false);
        m_timeout.stop();
        ::close(m_fd.fd);
        m_fd.fd = -1;
        --m_server->m_peers;
        deleteLater();
    }

    Descriptor m_fd;
    QSocketNotifier m_reading;
    QTimer m_timeout;
    QByteArray m_line;
    CommandServer *m_server;
};

CommandServer::CommandServer(QByteArrayList commands, QObject *parent)
    : QObject(parent), m_commands(std::move(commands))
{
}

CommandServer::~CommandServer()
{
    if (m_listener < 0)
        return;
    delete m_accepting;
    ::unlink(m_path.constData()); // while the lock that guards it is still held
    ::close(m_listener);
}

bool CommandServer::listen(const QByteArray &path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // A long queue: a burst of starts (a key held down, a script in a loop)
    // waits in it in turn, where a short one turns them away to try again
    // by chance. Queued peers cost the program no descriptor.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    m_path = path;
    m_listener = fd;
    return true;
}

void CommandServer::serve()
{
    if (m_listener < 0 || m_accepting)
        return;
    m_accepting = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &CommandServer::acceptPeers);
    // Notifiers and timers go with the event loop; the socket stays
    // until this object goes, so that the path is never free too early.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        const QObjectList children = this->children();
        qDeleteAll(children);
        m_accepting = nullptr;
    });
}

void CommandServer::acceptPeers()
{
    for (int round = 0; round < AcceptsPerRound; ++round) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the queue stays, and would
                // wake the notifier again at once.
                m_accepting->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, this, [this] {
                    if (m_accepting)
                        m_accepting->setEnabled(true);
                });
            }
            return;
        }
        // A peer whose whole command is there already needs no slot: it is
        // served at once. So idle peers that come back as soon as they are
        // dropped cannot keep out one that says what it wants, and a burst
        // of commands does not wait for the table.
        const QByteArray command = waitingLine(fd);
        if (!command.isNull() || m_peers >= MaxPeers) {
            const bool known = !command.isNull() && m_commands.contains(command);
            // Refused at once when the table holds no more: a peer left in
            // the queue would hold its sender in connect().
            if (known || m_peers >= MaxPeers)
                answer(fd, known ? OkAnswer : BusyAnswer);
            ::close(fd);
            if (known)
                emit received(command);
            continue;
        }
        new Peer(fd, this);
    }
}

namespace commandsocket {

PathKind kindOf(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? PathKind::Missing : PathKind::Foreign;
    // lstat: a symbolic link is not a socket, wherever it points.
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? PathKind::UsersSocket
                                                            : PathKind::Foreign;
}

namespace {

enum class Reply { None, Ok, Busy };

// The answer to one line, read until its line end, the end of the
// conversation or the deadline.
Reply readReply(int fd, const QDeadlineTimer &deadline)
{
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() < 16) {
        pollfd p = {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Reply::None;
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - std::size_t(reply.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Reply::None;
        reply.append(buffer, n);
    }
    return reply == OkAnswer ? Reply::Ok : reply == BusyAnswer ? Reply::Busy : Reply::None;
}

// The user the listening end of a connected socket runs as, or -1.
long long listenerUser(int fd)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

} // namespace

Outcome send(const QByteArray &path, const QByteArray &command, int waitMs, QString *why)
{
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        *why = QStringLiteral("the path of the socket is too long");
        return Outcome::Nobody;
    }
    const QDeadlineTimer deadline(waitMs);
    const QByteArray line = command + '\n';
    // What the tries met, to say what happened when none got through.
    int busyAnswers = 0;
    int fullQueues = 0;
    const auto stayedBusy = [&](const QString &last) {
        return QStringLiteral("it stayed busy: %1 of %2 tries in %3 seconds were answered "
                              "\"busy\", %4 found its queue full%5")
            .arg(busyAnswers)
            .arg(busyAnswers + fullQueues + (last.isEmpty() ? 0 : 1))
            .arg(waitMs / 1000.0)
            .arg(fullQueues)
            .arg(last);
    };
    for (;; ::usleep(RetryMs * 1000)) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return Outcome::Unanswered;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            *why = QString::fromLocal8Bit(std::strerror(error));
            if (error == ENOENT || error == ECONNREFUSED)
                return Outcome::Nobody;
            if (error == EAGAIN) {
                ++fullQueues;
                if (!deadline.hasExpired())
                    continue; // its queue is full: asked again until the time is up
                *why = stayedBusy({});
            }
            return Outcome::Unanswered;
        }
        if (listenerUser(fd) != ::geteuid()) {
            ::close(fd);
            *why = QStringLiteral("it is listened on by another user");
            return Outcome::NotTheUsers;
        }
        // Sent whole or not at all: it fits the empty buffer of a new
        // connection. One that was closed at once still has its answer to read.
        [[maybe_unused]] const ssize_t n =
            ::send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
        const Reply reply = readReply(fd, deadline);
        ::close(fd);
        if (reply == Reply::Ok)
            return Outcome::Taken;
        if (reply == Reply::Busy) {
            ++busyAnswers;
            if (!deadline.hasExpired())
                continue;
        }
        if (reply == Reply::Busy)
            *why = stayedBusy({});
        else if (busyAnswers + fullQueues > 0)
            *why = stayedBusy(QStringLiteral(", and the last gave no answer in time"));
        else
            *why = QStringLiteral("it gave no answer");
        return Outcome::Unanswered;
    }
}

} // namespace commandsocket
} // namespace vellicor
