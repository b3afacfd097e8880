#include "imageprobe.h"

#include "state/module1.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellicor::browse {

namespace {

// The probe's read buffer, kept between calls. Every byte from dirty on is
// zero, so a probe clears only what an earlier, longer file left past the end
// of its own, instead of clearing 64 KiB each time.
struct ReadBuffer {
    alignas(64) unsigned char bytes[ProbeBufferSize] = {};
    std::size_t dirty = 0;
};

ReadBuffer &readBuffer()
{
    thread_local ReadBuffer buffer;
    return buffer;
}

} // namespace

ImageInfo GetImageInfo(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {};
    // Read-only and without O_CREAT, so a missing file stays missing.
    // O_NONBLOCK keeps a named pipe among the pictures from stalling the
    // preview; it changes nothing for a regular file.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};

    ReadBuffer &buffer = readBuffer();
    // One read: for a regular file a short count means its end.
    ssize_t n;
    do {
        n = ::read(fd, buffer.bytes, ProbeBufferSize);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) {
        if (n < 0)
            buffer.dirty = ProbeBufferSize; // a failed read may still have written
        return {}; // empty, a folder, or a read error: nothing to recognise
    }

    const auto filled = static_cast<std::size_t>(n);
    if (filled < buffer.dirty)
        std::memset(buffer.bytes + filled, 0, buffer.dirty - filled);
    buffer.dirty = filled;
    return probeBuffer(buffer.bytes);
}

QString imageInfoText(const ImageInfo &info)
{
    return QStringLiteral("Width:") + QString::number(info.width) + QStringLiteral("  Height:") +
           QString::number(info.height) + QStringLiteral("  Depth:") + QString::number(info.depth);
}

ImageInfoReport probeCurrentPicture(Module1 &state)
{
    const ImageInfo info = GetImageInfo(state.CurrentPicture);
    state.ImageWidth = info.width;
    state.ImageHeight = info.height;
    state.ImageDepth = info.depth;
    state.ImageKind = info.kind;
    ImageInfoReport report;
    report.caption = imageInfoText(info);
    report.status = (info.width == 0 || info.height == 0) ? 1 : 0;
    return report;
}

} // namespace vellicor::browse
