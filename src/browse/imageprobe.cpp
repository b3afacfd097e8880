#include "imageprobe.h"

#include "state/module1.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellicor::browse {

namespace {

// The probe's read buffer. It is kept between calls and cleared again after
// each probe, so that every probe sees zeros past the end of a short file
// while paying only for the bytes it read, not for clearing 64 KiB.
unsigned char *probeBufferStorage()
{
    alignas(64) thread_local unsigned char buffer[ProbeBufferSize] = {};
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

    unsigned char *buffer = probeBufferStorage();
    // One read: for a regular file a short count means its end.
    ssize_t n;
    do {
        n = ::read(fd, buffer, ProbeBufferSize);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return {}; // empty, a folder, or a read error: nothing to recognise

    const ImageInfo info = probeBuffer(buffer);
    std::memset(buffer, 0, static_cast<std::size_t>(n));
    return info;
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
