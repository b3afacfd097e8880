#include "excludelist.h"

#include "state/textfile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::rotation {

void ExcludeList::take(QStringList lines)
{
    lines.removeAll(QString());
    if (lines != m_lines) {
        m_lines = std::move(lines);
        ++m_generation;
    }
}

ExcludeList::Status ExcludeList::refresh(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        m_known = false;
        take({});
        if (errno != ENOENT)
            return Status::Unreadable;
        // A link whose target is missing is the user's, as a list is.
        if (::lstat(name.constData(), &st) == 0)
            return Status::Dangling;
        // Made only when it does not exist at all: a list that merely cannot
        // be read is the user's and stays as it is.
        textfile::writeLines(path, {QString()});
        return Status::Created;
    }
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (m_known && st.st_dev == m_device && st.st_ino == m_inode && st.st_size == m_size &&
        mtimeNs == m_mtimeNs)
        return Status::Read;
    m_known = false;
    if (!S_ISREG(st.st_mode)) {
        take({});
        return Status::Unreadable;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        take({});
        return Status::Unreadable;
    }
    QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, MaxBytes)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    const bool cut = st.st_size > MaxBytes;
    if (cut) // the last line may be only a part of one
        bytes.truncate(std::max<qsizetype>(0, bytes.lastIndexOf('\n') + 1));
    take(textfile::splitLines(textfile::decodeText(bytes)));
    m_known = true;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_size = st.st_size;
    m_mtimeNs = mtimeNs;
    return cut ? Status::Cut : Status::Read;
}

} // namespace vellicor::rotation
