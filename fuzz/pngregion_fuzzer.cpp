// Fuzz target of the PNG reader end to end: the input is a whole file, its
// chunk checksums fixed up so that a mutated file gets past them, opened
// and decoded as the wallpaper does. The decoded picture must fit its
// buffer: the bytes after it are filled beforehand and must stay so.
//
// Seeds: the pictures tests/tst_coverpng writes, all kinds and filters;
//   VELLICOR_PNG_SEEDS=DIR build/fuzz/tests/tst_coverpng
#include "pictures/hugebuffer.h"
#include "pictures/pngregion.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace vellicor::platform;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::uint32_t big32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Sets each whole chunk's CRC to the one its type and data give.
void fixChecksums(std::vector<unsigned char> &file)
{
    std::size_t at = 8;
    while (file.size() - at >= 12) {
        const std::size_t length = big32(file.data() + at);
        if (length > file.size() - at - 12)
            return;
        const uLong crc = crc32(0, file.data() + at + 4, uInt(length + 4));
        unsigned char *stored = file.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            stored[i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

constexpr unsigned char Canary = 0xA5;
constexpr std::size_t MostPictureBytes = std::size_t(64) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const int fd = memfd_create("picture.png", MFD_CLOEXEC);
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (fd < 0 || size < 8)
        return 0;
    std::vector<unsigned char> file(data, data + size);
    fixChecksums(file);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != ssize_t(file.size()))
        return 0;

    PngRegion png;
    if (!png.open(path))
        return 0;
    const QSize picture = png.size();
    const std::size_t bytes = std::size_t(picture.width()) * std::size_t(picture.height()) * 4;
    if (picture.isEmpty() || bytes > MostPictureBytes)
        return 0;
    // The decode reserves the same size, so it keeps this memory: the rest
    // of it, after the picture, holds the canary.
    HugeBuffer buffer;
    unsigned char *memory = buffer.reserve(bytes + 4096);
    check(memory != nullptr);
    std::memset(memory + bytes, Canary, 4096);
    const QImage image = png.decode(buffer);
    if (!image.isNull()) {
        check(image.size() == picture);
        check(image.constBits() == memory);
    }
    for (std::size_t i = 0; i < 4096; ++i)
        check(memory[bytes + i] == Canary);
    return 0;
}
