#include "picturedata.h"

#include "hugebuffer.h"
#include "jpegregion.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Up to count bytes of the file from offset into out; fewer where it ends.
size_t readInto(int fd, qint64 offset, unsigned char *out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, out + done, count - done, off_t(offset) + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

// The file read through a window of a fixed size as a walk goes along it:
// read, not mapped, so a file that shrinks meanwhile (an editor saving it
// anew) gives fewer bytes where a mapping would end the program, and a walk
// over a file of any size holds no more than the window.
class Walk {
public:
    Walk(int fd, qint64 size) : m_fd(fd), m_size(size) {}

    qint64 size() const { return m_size; }
    // count bytes (at most Window) at offset; null where the file has fewer.
    Bytes at(qint64 offset, size_t count)
    {
        if (offset < 0 || count > Window || offset > m_size || qint64(count) > m_size - offset)
            return nullptr;
        if (offset < m_start || offset + qint64(count) > m_start + qint64(m_filled)) {
            m_window.resize(Window);
            m_start = offset;
            m_filled = readInto(m_fd, offset, m_window.data(), Window);
            if (m_filled < count)
                return nullptr;
        }
        return m_window.data() + (offset - m_start);
    }
    // The byte at offset, or -1 past the end.
    int byte(qint64 offset)
    {
        const Bytes p = at(offset, 1);
        return p ? *p : -1;
    }

private:
    static constexpr size_t Window = 256 * 1024;
    int m_fd;
    qint64 m_size;
    std::vector<unsigned char> m_window;
    qint64 m_start = 0;
    size_t m_filled = 0;
};

// Walks a JPEG's segments by their lengths up to the first scan: true when
// the file ends first.
bool jpegHeadCut(Walk &file)
{
    qint64 at = 2; // after the start-of-image marker
    for (;;) {
        // Bytes before a marker that are none are skipped, as the decoder does.
        int b = file.byte(at);
        while (b >= 0 && b != 0xFF)
            b = file.byte(++at);
        while (b == 0xFF)
            b = file.byte(++at);
        if (b < 0)
            return true;
        const int marker = b;
        ++at;
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        const Bytes length = file.at(at, 2);
        if (!length)
            return true;
        const qint64 bytes = qint64(length[0]) << 8 | length[1];
        if (bytes < 2)
            return false; // broken, not cut: the decoder's to judge
        if (file.size() - at < bytes)
            return true;
        at += bytes;
        if (marker == 0xDA)
            return false;
    }
}

// Decodes a JPEG that lacks its end marker at the smallest scale, which
// leaves little but reading its scans: true when they run out of data before
// the last row. A picture whose progressive scans would need more memory
// than a wallpaper's decode may take is left to the decoder to judge.
bool jpegScansEndEarly(const QString &path)
{
    constexpr qint64 MostCoefficientBytes = qint64(128) << 20;
    platform::JpegRegion jpeg;
    if (!jpeg.open(path) || jpeg.coefficientBytes() > MostCoefficientBytes)
        return false;
    const QSize scaled = jpeg.scaledSize(1);
    if (scaled.isEmpty())
        return false;
    platform::HugeBuffer buffer;
    jpeg.decode(1, QRect(QPoint(0, 0), scaled), buffer);
    return jpeg.dataEndedEarly();
}

// Walks a PNG's chunk headers: whole when another chunk (whole or cut, as
// the end chunk of a picture a decoder still shows whole) follows the image
// data.
bool pngCut(Walk &file)
{
    const qint64 n = file.size();
    if (n < 8)
        return false; // shorter than when it was first looked at: judged next time
    qint64 at = 8;
    bool data = false;
    while (n - at >= 8) {
        const Bytes head = file.at(at, 8);
        if (!head)
            return true;
        const bool idat = std::memcmp(head + 4, "IDAT", 4) == 0;
        if (data && !idat)
            return false;
        const qint64 length = big32(head);
        if (length > n - at - 8 || n - at - 8 - length < 4)
            return true;
        data = data || idat;
        at += 12 + length;
    }
    return !(data && at < n);
}

// Walks a GIF's blocks to its trailer.
bool gifCut(Walk &file)
{
    const auto colourTable = [](int packed) {
        return packed & 0x80 ? qint64(3) << ((packed & 7) + 1) : 0;
    };
    const auto subBlocks = [&file](qint64 &at) {
        for (int length = file.byte(at++); length > 0; length = file.byte(at++))
            at += length;
        return file.byte(at - 1) == 0;
    };
    const Bytes screen = file.at(0, 13);
    if (!screen)
        return true;
    qint64 at = 13 + colourTable(screen[10]);
    for (;;) {
        const int block = file.byte(at++);
        if (block < 0)
            return true;
        if (block == 0x3B)
            return false;
        if (block == 0x21) {
            if (file.byte(at) < 0)
                return true;
            ++at; // the extension's label
        } else if (block == 0x2C) {
            const Bytes descriptor = file.at(at, 10);
            if (!descriptor)
                return true;
            at += 9 + colourTable(descriptor[8]) + 1; // descriptor, table, code size
        } else {
            return false; // broken, not cut
        }
        if (at > file.size() || !subBlocks(at))
            return true;
    }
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

bool endsWith(int fd, qint64 size, const char *bytes, size_t count)
{
    unsigned char tail[16];
    return size >= qint64(count) && readInto(fd, size - qint64(count), tail, count) == count &&
           std::memcmp(tail, bytes, count) == 0;
}

// Files up to this size are walked at once, whatever their ends say.
constexpr qint64 QuickBytes = qint64(1) << 20;

EndLook lookAtEnds(const QString &path, int fd, qint64 size, bool quickOnly)
{
    unsigned char h[8];
    if (readInto(fd, 0, h, 8) < 8)
        return EndLook::Whole;
    Walk file(fd, size);
    const bool walk = !quickOnly || size <= QuickBytes;
    const auto verdict = [](bool cut) { return cut ? EndLook::Cut : EndLook::Whole; };
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        // Nearly every whole JPEG ends with its end-of-image marker, which
        // cannot occur inside a scan: then only the segments before the
        // first scan are walked, not the whole file. Many cameras and tools
        // leave the marker out: the picture is whole when its scans give
        // every row before the data runs out.
        if (endsWith(fd, size, "\xff\xd9", 2))
            return verdict(jpegHeadCut(file));
        return walk ? verdict(jpegScansEndEarly(path)) : EndLook::NeedsWalk;
    }
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
        if (endsWith(fd, size, "\0\0\0\0IEND\xae\x42\x60\x82", 12))
            return EndLook::Whole;
        return walk ? verdict(pngCut(file)) : EndLook::NeedsWalk;
    }
    if (std::memcmp(h, "GIF8", 4) == 0)
        return walk ? verdict(gifCut(file)) : EndLook::NeedsWalk;
    if (h[0] == 'B' && h[1] == 'M') {
        const Bytes head = file.at(0, size_t(std::min<qint64>(size, 64)));
        return verdict(head && bmpCut(head, size_t(std::min<qint64>(size, 64)), size));
    }
    return EndLook::Whole;
}

} // namespace

bool dataEndsEarly(const QString &path)
{
    return lookAtFile(path, EndLook::Whole, [&path](int fd, qint64 size) {
               return lookAtEnds(path, fd, size, false);
           }) == EndLook::Cut;
}

EndLook quickLookAtEnds(const QString &path)
{
    return lookAtFile(path, EndLook::Whole, [&path](int fd, qint64 size) {
        return lookAtEnds(path, fd, size, true);
    });
}

QString dataEndsEarlyReason()
{
    return QStringLiteral("its data ends early (is it still being copied?)");
}

QString refusedJpegReason(bool stopped)
{
    return stopped ? QStringLiteral("Vellicor is quitting")
                   : QStringLiteral("it holds far more scans than a picture needs");
}

QByteArray formatByContent(const QString &path)
{
    unsigned char h[8];
    const size_t got = lookAtFile(path, size_t(0), [&h](int fd, qint64) {
        return readInto(fd, 0, h, 8);
    });
    if (got < 8)
        return {};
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
