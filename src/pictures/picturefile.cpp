/*
 * Reads a picture file by offset through one descriptor and tells whether it was changed since it
 * was opened. open() records the size, modification and change times; readAt() and unchanged()
 * rely on the descriptor it set, and unchanged() compares against those recorded values.
 */
#include "picturefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::platform {

namespace {

bool same(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

PictureFile::~PictureFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PictureFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    struct stat st {};
    // Empty files and anything not a regular file are refused; the descriptor stays in m_fd for
    // the destructor to close.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    m_size = std::size_t(st.st_size);
    m_modified = st.st_mtim;
    // The change time also moves when a rewrite restores the old modification time.
    m_changed = st.st_ctim;
    return true;
}

std::size_t PictureFile::readAt(std::size_t offset, void *out, std::size_t count) const
{
    std::size_t done = 0;
    // A partial pread is continued from where it stopped, and a return of zero or an error ends
    // the loop, so the result is less than count only at the file's end, on an error, or without a
    // descriptor.
    while (m_fd >= 0 && done < count) {
        const ssize_t got = ::pread(m_fd, static_cast<char *>(out) + done, count - done,
                                    off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

bool PictureFile::unchanged() const
{
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && std::size_t(st.st_size) == m_size &&
           same(st.st_mtim, m_modified) && same(st.st_ctim, m_changed);
}

} // namespace vellicor::platform
