#include "posixfile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::posixfile {

namespace {

// A NUL inside a path would make the system see a shorter, different path.
bool usable(const QByteArray &path) { return !path.isEmpty() && !path.contains('\0'); }

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // no progress and no reason: never loop on it
        data += n;
        size -= n;
    }
    return 0;
}

int syncData(int fd)
{
    int result;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Linux releases the descriptor even when close is interrupted, and the data
// has been synced before: an interruption loses nothing.
int closeChecked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Hidden, and short enough for the longest name a folder entry may have.
QByteArray tempPrefix(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return '.' + name.left(200) + TempMarker;
}

constexpr int TempTailLength = 6;

int createTemp(const QByteArray &folder, const QByteArray &prefix, mode_t mode, QByteArray &temp,
               int &fd)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + '/' + prefix;
        for (int i = 0; i < TempTailLength; ++i)
            temp += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
        fd = openRetrying(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Makes the rename itself durable. The new content is in place already, so a
// failure here is not worth reporting as a failed write.
void syncFolder(const QByteArray &folder)
{
    const int fd = openRetrying(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporary files of the same file left behind by a write that was killed.
void removeStrays(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + TempTailLength && name.startsWith(prefix))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// What stands at the name: 0 for a regular file or for nothing at all
// (exists tells which), NotRegularFile for a symbolic link or anything else
// but a regular file, which is neither written through nor replaced.
int examine(const QByteArray &path, struct stat &st, bool &exists)
{
    exists = ::lstat(path.constData(), &st) == 0;
    if (!exists)
        return errno == ENOENT ? 0 : errno;
    return S_ISREG(st.st_mode) ? 0 : NotRegularFile;
}

// An open that failed because of what stands at the name (a link refused by
// O_NOFOLLOW, a FIFO without a reader, a folder) is told as such.
int openFailure(const QByteArray &path)
{
    const int error = errno;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return NotRegularFile;
    return error;
}

// The name still leads to the open file, and to nothing else.
bool sameEntry(const QByteArray &path, const struct stat &open)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == open.st_dev && st.st_ino == open.st_ino;
}

// rewriteFile and appendToFile of the same file take turns by this lock. Each
// holds it only for moments; a lock some other process keeps for good must
// not hold the program up, so after about two seconds the caller goes on
// without it.
bool lockBriefly(int fd)
{
    for (int i = 0; i < 2000; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false; // a file system without locks
        ::usleep(1000);
    }
    return false;
}

// A temporary file next to path, filled by produce, synced and closed; on a
// failure it is gone again.
int writeTemp(const QByteArray &path, mode_t mode, bool keepMode,
              const std::function<int(int)> &produce, QByteArray &temp)
{
    int fd = -1;
    if (const int error = createTemp(folderOf(path), tempPrefix(path), mode, temp, fd))
        return error;
    // The umask has narrowed the mode given to open; the old file's is kept whole.
    int error = keepMode && ::fchmod(fd, mode) != 0 ? errno : 0;
    if (!error)
        error = produce(fd);
    if (!error)
        error = syncData(fd);
    if (const int closeError = closeChecked(fd); !error)
        error = closeError;
    if (error)
        ::unlink(temp.constData());
    return error;
}

int putInPlace(const QByteArray &temp, const QByteArray &path)
{
    if (::rename(temp.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return error;
    }
    const QByteArray folder = folderOf(path);
    syncFolder(folder);
    removeStrays(folder, tempPrefix(path));
    return 0;
}

} // namespace

int replaceFile(const QByteArray &path, const QByteArray &bytes)
{
    if (!usable(path))
        return EINVAL;
    struct stat old {};
    bool exists = false;
    if (const int error = examine(path, old, exists))
        return error;
    QByteArray temp;
    if (const int error = writeTemp(
            path, exists ? (old.st_mode & 07777) : 0666, exists,
            [&bytes](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); }, temp))
        return error;
    // Looked at again: a link put there meanwhile is not replaced either.
    if (const int error = examine(path, old, exists)) {
        ::unlink(temp.constData());
        return error;
    }
    return putInPlace(temp, path);
}

int rewriteFile(const QByteArray &path, qint64 maxBytes, const Transform &transform)
{
    if (!usable(path))
        return EINVAL;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        bool exists = false;
        if (const int error = examine(path, st, exists))
            return error;
        if (!exists)
            return ENOENT;
        if (st.st_size > maxBytes)
            return TooLarge;
        const int from = openRetrying(path.constData(),
                                      O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        if (from < 0)
            return openFailure(path);
        int error = ::fstat(from, &st) != 0 ? errno : 0;
        if (!error && !S_ISREG(st.st_mode))
            error = NotRegularFile; // something else took the name's place since
        if (!error && st.st_size > maxBytes)
            error = TooLarge;
        QByteArray temp;
        if (!error)
            error = writeTemp(
                path, st.st_mode & 07777, true,
                [&](int to) { return transform(from, qint64(st.st_size), to); }, temp);
        if (error) {
            ::close(from);
            return error;
        }
        // Under the lock an append waits; one made before shows in the size.
        lockBriefly(from);
        struct stat now {};
        const bool unchanged = ::fstat(from, &now) == 0 && now.st_size == st.st_size &&
                               sameEntry(path, now);
        error = unchanged ? putInPlace(temp, path) : (::unlink(temp.constData()), 0);
        ::close(from); // and the lock with it
        if (unchanged)
            return error;
        // Grown or replaced meanwhile: worked out again from what is there now.
    }
    return EAGAIN;
}

int appendToFile(const QByteArray &path, const QByteArray &bytes)
{
    if (!usable(path))
        return EINVAL;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        bool exists = false;
        // Looked at before opening: opening a FIFO or a device can block or act.
        if (const int error = examine(path, st, exists))
            return error;
        // Non-blocking, so a FIFO put there meanwhile fails instead of hanging.
        const int fd = openRetrying(path.constData(),
                                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY |
                                        O_NOFOLLOW | O_NONBLOCK,
                                    0666);
        if (fd < 0)
            return openFailure(path);
        const int opened = ::fstat(fd, &st) != 0 ? errno
                           : S_ISREG(st.st_mode) ? 0
                                                 : NotRegularFile;
        if (opened) {
            ::close(fd);
            return opened;
        }
        // A rewrite may have put its new file in this one's place meanwhile:
        // the entry belongs in the new one.
        if (lockBriefly(fd) && !sameEntry(path, st)) {
            ::close(fd);
            continue;
        }
        struct stat before {};
        const bool sized = ::fstat(fd, &before) == 0;
        int error = writeAll(fd, bytes.constData(), bytes.size());
        if (error && sized && ::ftruncate(fd, before.st_size) != 0) {
            // The half line stays; the append is reported as failed all the same.
        }
        if (const int closeError = closeChecked(fd); !error)
            error = closeError;
        return error;
    }
    return EAGAIN;
}

std::optional<QByteArray> readFile(const QByteArray &path, qint64 maxBytes)
{
    maxBytes = std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qsizetype>::max() - 1);
    struct stat st {};
    // Looked at before opening: opening a FIFO or a device can block or act.
    if (!usable(path) || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > maxBytes)
        return std::nullopt;
    const int fd = openRetrying(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // Something else may have taken the name's place since.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the size, to see the end; more only if it grows.
    QByteArray buffer(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == buffer.size()) {
            if (used > maxBytes)
                break;
            buffer.resize(qsizetype(std::min<qint64>(qint64(used) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, buffer.data() + used, size_t(buffer.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                used = -1;
            break;
        }
        used += n;
    }
    ::close(fd);
    if (used < 0 || used > maxBytes)
        return std::nullopt;
    buffer.truncate(used);
    return buffer;
}

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // Some file systems (older NFS, FUSE, vfat) do not offer it.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(to.constData());
        return unlinkError;
    }
    return 0;
}

int removeFile(const QByteArray &path) { return ::unlink(path.constData()) == 0 ? 0 : errno; }

} // namespace vellicor::posixfile
