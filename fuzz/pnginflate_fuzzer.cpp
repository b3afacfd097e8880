// Fuzz target of the PNG image-data decoder. The first bytes choose the
// picture's shape (bytes a row, bytes a pixel, rows); the rest is cut into
// IDAT chunks of lengths the input also chooses, their checksums right,
// empty ones between them or not, the last one possibly longer than the
// data, as in a file cut short. Every row handed out must be
// whole, in order and within the shape.
#include "pictures/pnginflate.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace vellicor::platform;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void put32(std::vector<unsigned char> &out, std::size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Appends a chunk of the given type and data, its checksum right.
void putChunk(std::vector<unsigned char> &out, const char *type, const std::uint8_t *data,
              std::size_t length, std::size_t claimed)
{
    put32(out, claimed);
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    if (claimed == length)
        put32(out, pnginflate::crc32(0, out.data() + start, length + 4));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const std::size_t pixelSizes[] = {1, 2, 3, 4, 6};
    const std::size_t bpp = pixelSizes[data[0] % 5];
    const std::size_t rowBytes = bpp * (std::size_t(data[1]) + 1);
    const int rows = int(data[2] % 64) + 1;
    const std::size_t chunkSize = std::size_t(data[3] >> 1) * 32 + 1;
    const bool emptyChunks = data[3] & 1;
    data += 4;
    size -= 4;
    // A file of IDAT chunks (empty ones between them, where the input says
    // so) and, when the data ends on a whole chunk, an IEND chunk; the last
    // chunk may claim more than is left.
    std::vector<unsigned char> file;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min(chunkSize, size - at);
        const bool last = at + length == size;
        if (emptyChunks)
            putChunk(file, "IDAT", data, 0, 0);
        putChunk(file, "IDAT", data + at, length, last && (size & 1) ? length + 100 : length);
        at += length;
    }
    if (!(size & 1))
        putChunk(file, "IEND", data, 0, 0);
    int next = 0;
    pnginflate::decodeRows(file.data(), file.size(), 0, rowBytes, bpp, rows,
                           [&](int number, const unsigned char *row) {
                               check(number == next++ && number < rows);
                               unsigned sum = 0;
                               for (std::size_t i = 0; i < rowBytes; ++i)
                                   sum += row[i]; // every byte readable
                               (void)sum;
                           });
    return 0;
}
