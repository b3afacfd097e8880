#include "singleinstance.h"

#include "commandsocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor {

namespace {
constexpr int LockWaitMs = 2000;
constexpr int RetryMs = 100;
// "activate" is what every Vellicor has sent to bring the window forward.
const QByteArray ShowLine = "activate";
const QByteArray NextLine = "next";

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
           st.st_uid == ::geteuid() && (st.st_mode & 07777) == S_IRWXU;
}

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// Hands the command to the Vellicor listening at path. Nothing when nobody
// listens there and `untilListening` is false; with it, a Vellicor that
// holds the lock is given until the deadline to start listening.
std::optional<SingleInstance::Claim> tell(const QByteArray &path, const QByteArray &command,
                                          bool untilListening, QString *message)
{
    using Claim = SingleInstance::Claim;
    using commandsocket::Outcome;
    const QDeadlineTimer deadline(SingleInstance::AnswerWaitMs);
    for (;; ::usleep(RetryMs * 1000)) {
        QString why;
        Outcome outcome = Outcome::Nobody;
        switch (commandsocket::kindOf(path)) {
        case commandsocket::PathKind::Foreign:
            // Neither connected to nor replaced: it may be anybody's.
            *message = QStringLiteral("%1 is not a socket of this user's, and is left alone; "
                                      "remove it if no Vellicor of yours is running")
                           .arg(shown(path));
            return Claim::Failed;
        case commandsocket::PathKind::Missing:
            break;
        case commandsocket::PathKind::UsersSocket:
            outcome = commandsocket::send(path, command,
                                          int(qMax<qint64>(0, deadline.remainingTime())), &why);
            break;
        }
        switch (outcome) {
        case Outcome::Taken:
            return Claim::HandedOver;
        case Outcome::NotTheUsers:
        case Outcome::Unanswered:
            *message = QStringLiteral("the running Vellicor did not take the command on %1: %2")
                           .arg(shown(path), why);
            return Claim::Failed;
        case Outcome::Nobody:
            break;
        }
        if (!untilListening)
            return std::nullopt;
        if (deadline.hasExpired()) {
            *message =
                QStringLiteral("Vellicor is running, but does not listen on %1").arg(shown(path));
            return Claim::Failed;
        }
    }
}
} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &fallback, QObject *parent)
    : QObject(parent), m_folder(folder), m_fallback(fallback)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    return fallbackFolder();
}

QString SingleInstance::fallbackFolder()
{
    return QDir::tempPath() + QStringLiteral("/vellicor-") + QString::number(::geteuid());
}

SingleInstance::Claim SingleInstance::claim(Command command)
{
    m_message.clear();
    // Only a folder of this user's, closed to others, is trusted with the
    // lock and the socket: in any other folder Vellicor would talk to
    // whatever listens there, or let others talk to it.
    QString folder;
    for (const QString &candidate : {m_folder, m_fallback}) {
        if (!candidate.isEmpty() && isPrivateFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty()) {
        m_message = QStringLiteral("no private folder for the lock (%1 and %2 are not the user's "
                                   "own with mode 0700): another Vellicor cannot be found")
                        .arg(m_folder, m_fallback);
        return Claim::Alone;
    }
    const QByteArray socketPath = QFile::encodeName(folder + QStringLiteral("/vellicor.socket"));
    const QByteArray line = command == Command::Next ? NextLine : ShowLine;
    if (const auto told = tell(socketPath, line, false, &m_message))
        return *told;

    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/vellicor.lock"));
    m_lock->setStaleLockTime(0); // only a lock of a dead process is stale
    if (!m_lock->tryLock(LockWaitMs)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (!held) {
            m_message = QStringLiteral("cannot lock %1").arg(folder);
            return Claim::Failed;
        }
        // Another one is starting at this very moment, or hangs.
        return *tell(socketPath, line, true, &m_message);
    }

    // The lock is ours: a socket of this user's left at the path is a dead
    // one's (nothing else passed tell()).
    ::unlink(socketPath.constData());
    m_server = std::make_unique<CommandServer>(QByteArrayList{ShowLine, NextLine});
    if (!m_server->listen(socketPath)) {
        m_server.reset();
        m_message = QStringLiteral("cannot listen on %1: later starts will not reach this one")
                        .arg(shown(socketPath));
        return Claim::First;
    }
    connect(m_server.get(), &CommandServer::received, this, [this](const QByteArray &command) {
        if (command == NextLine)
            emit nextRequested();
        else
            emit activationRequested();
    });
    return Claim::First;
}

void SingleInstance::serve()
{
    if (m_server)
        m_server->serve();
}

} // namespace vellicor
