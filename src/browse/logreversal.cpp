#include "logreversal.h"

#include "state/posixfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::browse {

namespace {

int readAt(int fd, char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // cut short while being read
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= n;
    }
    return 0;
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

int reverseLines(int from, qint64 size, int to, qsizetype blockSize)
{
    if (size <= 0)
        return ENODATA;
    blockSize = std::max<qsizetype>(blockSize, 1);
    // The bytes of the file from offset bufStart up to the part already
    // written out; the lines are taken off its end.
    QByteArray buf;
    qint64 bufStart = size;
    QByteArray out;
    out.reserve(blockSize);

    // Puts the block before buf in front of it; a line that spans the whole
    // buffer doubles it, so a long line is read in a few steps.
    const auto loadMore = [&]() -> int {
        const qint64 take = std::min<qint64>(bufStart, std::max<qint64>(blockSize, buf.size()));
        QByteArray more(qsizetype(take) + buf.size(), Qt::Uninitialized);
        if (const int error = readAt(from, more.data(), take, bufStart - take))
            return error;
        std::memcpy(more.data() + take, buf.constData(), size_t(buf.size()));
        buf = std::move(more);
        bufStart -= take;
        return 0;
    };

    while (bufStart > 0 || !buf.isEmpty()) {
        // Two bytes tell a CR LF from a lone LF.
        if (buf.size() < 2 && bufStart > 0) {
            if (const int error = loadMore())
                return error;
            continue;
        }
        const qsizetype end = buf.size();
        qsizetype ending = 0;
        if (buf.at(end - 1) == '\n')
            ending = end >= 2 && buf.at(end - 2) == '\r' ? 2 : 1;
        else if (buf.at(end - 1) == '\r')
            ending = 1;
        qsizetype start = end - ending;
        while (start > 0 && !isLineEnd(buf.at(start - 1)))
            --start;
        if (start == 0 && bufStart > 0) { // its start lies before the buffer
            if (const int error = loadMore())
                return error;
            continue;
        }
        if (start < end - ending) {
            out.append(buf.constData() + start, end - start);
            if (ending == 0)
                out.append("\r\n");
        }
        buf.truncate(start);
        if (out.size() >= blockSize) {
            if (const int error = writeAll(to, out))
                return error;
            out.resize(0);
        }
    }
    return writeAll(to, out);
}

int reverseLog(const QByteArray &path, qint64 maxBytes)
{
    // An empty log is left alone, without even a temporary file beside it.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return ENODATA;
    return posixfile::rewriteFile(
        path, maxBytes, [](int from, qint64 size, int to) { return reverseLines(from, size, to); });
}

} // namespace vellicor::browse
