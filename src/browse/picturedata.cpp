#include "picturedata.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::browse {

namespace {

using Bytes = const unsigned char *;

quint32 big32(Bytes p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | p[2] << 8 | p[3];
}
quint32 little16(Bytes p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}
quint32 little32(Bytes p)
{
    return little16(p) | little16(p + 2) << 16;
}

// Walks a JPEG's markers, the segments by their lengths and each scan up to
// the marker after it, to the end-of-image marker: true when the file ends
// first. With headersOnly the walk stops, whole, at the first scan.
bool jpegEndsEarly(Bytes d, size_t n, bool headersOnly)
{
    size_t at = 2; // after the start-of-image marker
    bool inScan = false;
    for (;;) {
        if (inScan) {
            // Inside a scan 0xFF is followed by a stuffed 0 or a restart marker.
            const void *ff = std::memchr(d + at, 0xFF, n - at);
            if (!ff)
                return true;
            at = size_t(static_cast<Bytes>(ff) - d);
            if (n - at < 2)
                return true;
            const unsigned char next = d[at + 1];
            if (next == 0xFF) {
                at += 1;
                continue;
            }
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
                continue;
            }
            inScan = false;
        }
        // Bytes before a marker that are none are skipped, as the decoder does.
        const void *ff = std::memchr(d + at, 0xFF, n - at);
        if (!ff)
            return true;
        at = size_t(static_cast<Bytes>(ff) - d);
        while (at < n && d[at] == 0xFF)
            ++at;
        if (at >= n)
            return true;
        const unsigned char marker = d[at++];
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (n - at < 2)
            return true;
        const size_t length = size_t(d[at]) << 8 | d[at + 1];
        if (length < 2)
            return false; // broken, not cut: the decoder's to judge
        if (n - at < length)
            return true;
        at += length;
        if (marker == 0xDA) {
            if (headersOnly)
                return false;
            inScan = true;
        }
    }
}

// Walks a PNG's chunks: whole when another chunk (whole or cut, as the end
// chunk of a picture a decoder still shows whole) follows the image data.
bool pngCut(Bytes d, size_t n)
{
    if (n < 8)
        return false; // shorter than when it was first looked at: judged next time
    size_t at = 8;
    bool data = false;
    while (n - at >= 8) {
        const bool idat = std::memcmp(d + at + 4, "IDAT", 4) == 0;
        if (data && !idat)
            return false;
        const size_t length = big32(d + at);
        if (length > n - at - 8 || n - at - 8 - length < 4)
            return true;
        data = data || idat;
        at += 12 + length;
    }
    return !(data && at < n);
}

// Walks a GIF's blocks to its trailer.
bool gifCut(Bytes d, size_t n)
{
    const auto colourTable = [](unsigned char packed) {
        return packed & 0x80 ? size_t(3) << ((packed & 7) + 1) : 0;
    };
    const auto subBlocks = [d, n](size_t &at) {
        while (at < n) {
            const size_t length = d[at++];
            if (length == 0)
                return true;
            if (n - at < length)
                return false;
            at += length;
        }
        return false;
    };
    if (n < 13)
        return true;
    size_t at = 13 + colourTable(d[10]);
    while (at < n) {
        const unsigned char block = d[at++];
        if (block == 0x3B)
            return false;
        if (block == 0x21) {
            if (at >= n)
                return true;
            ++at; // the extension's label
        } else if (block == 0x2C) {
            if (n - at < 10)
                return true;
            at += 9 + colourTable(d[at + 8]) + 1; // descriptor, table, code size
        } else {
            return false; // broken, not cut
        }
        if (at > n || !subBlocks(at))
            return true;
    }
    return true;
}

// An uncompressed BMP of size bytes holds all its rows (the last one may
// lack its padding); d holds its first n bytes.
bool bmpCut(Bytes d, size_t n, qint64 size)
{
    if (n < 26)
        return size < 26;
    const quint32 header = little32(d + 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (header == 12) {
        width = little16(d + 18);
        height = little16(d + 20);
        bits = little16(d + 24);
    } else if (header >= 40 && n >= 34) {
        width = qint32(little32(d + 18));
        height = qint32(little32(d + 22));
        bits = little16(d + 28);
        compression = little32(d + 30);
    } else {
        return false;
    }
    height = height < 0 ? -height : height;
    if ((compression != 0 && compression != 3) || width <= 0 || height <= 0 || bits <= 0 ||
        bits > 64 || width > (1 << 24) || height > (1 << 24))
        return false;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const qint64 needed = qint64(little32(d + 10)) + stride * (height - 1) + (width * bits + 7) / 8;
    return size < needed;
}

// Up to count bytes of the file from offset; fewer where it ends.
QByteArray readAt(int fd, qint64 offset, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(count - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

Bytes bytesOf(const QByteArray &a)
{
    return reinterpret_cast<Bytes>(a.constData());
}

// What look(fd, size) makes of the file at path, opened without blocking on a
// named pipe; fallback for anything but a regular file that can be opened.
template <typename T, typename Look> T lookAtFile(const QString &path, T fallback, Look look)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fallback;
    struct stat st {};
    T result = fallback;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        result = look(fd, qint64(st.st_size));
    ::close(fd);
    return result;
}

// Read, not mapped: a file that shrinks meanwhile (an editor saving it anew)
// gives fewer bytes, where a mapping would end the program.
bool cutFile(int fd, qint64 size)
{
    // What the header probe reads: it holds the segments before a JPEG's
    // first scan, nearly always.
    constexpr qint64 HeadBytes = 64 * 1024;
    const QByteArray head = readAt(fd, 0, std::min(size, HeadBytes));
    if (head.size() < 8)
        return false;
    const Bytes h = bytesOf(head);
    const auto whole = [fd, size] { return readAt(fd, 0, size); };
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        // Nearly every whole JPEG ends with its end-of-image marker, which
        // cannot occur inside a scan: then only the segments before the
        // first scan are walked, not the whole file.
        if (readAt(fd, size - 2, 2) == QByteArray("\xff\xd9", 2)) {
            // Large metadata segments (colour profiles, a second picture)
            // take a longer look at the head.
            for (qint64 length = HeadBytes; length < size; length *= 16) {
                const QByteArray longer = length == HeadBytes ? head : readAt(fd, 0, length);
                if (!jpegEndsEarly(bytesOf(longer), size_t(longer.size()), true))
                    return false;
            }
        }
        const QByteArray all = whole();
        return all.size() >= 2 && jpegEndsEarly(bytesOf(all), size_t(all.size()), false);
    }
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
        static const char End[] = "\0\0\0\0IEND\xae\x42\x60\x82";
        if (readAt(fd, size - 12, 12) == QByteArray(End, 12))
            return false;
        const QByteArray all = whole();
        return pngCut(bytesOf(all), size_t(all.size()));
    }
    if (std::memcmp(h, "GIF8", 4) == 0) {
        const QByteArray all = whole();
        return gifCut(bytesOf(all), size_t(all.size()));
    }
    if (h[0] == 'B' && h[1] == 'M')
        return bmpCut(h, size_t(head.size()), size);
    return false;
}

} // namespace

bool dataEndsEarly(const QString &path)
{
    return lookAtFile(path, false, [](int fd, qint64 size) { return cutFile(fd, size); });
}

QByteArray formatByContent(const QString &path)
{
    const QByteArray head =
        lookAtFile(path, QByteArray(), [](int fd, qint64) { return readAt(fd, 0, 8); });
    if (head.size() < 8)
        return {};
    const Bytes h = bytesOf(head);
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
        return QByteArrayLiteral("png");
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return QByteArrayLiteral("jpeg");
    if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)
        return QByteArrayLiteral("gif");
    if (h[0] == 'B' && h[1] == 'M')
        return QByteArrayLiteral("bmp");
    return {};
}

void readByContent(QImageReader &reader, const QString &path)
{
    const QByteArray format = formatByContent(path);
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

} // namespace vellicor::browse
