#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vellicor::platform::pnginflate {

enum class Result { Done, Broken, EndedEarly };

// Where the file's bytes come from: up to count bytes at offset into out,
// fewer where the file ends.
using Read = std::function<std::size_t(std::size_t offset, unsigned char *out, std::size_t count)>;

// The standard CRC-32 (PNG's chunk checksum, zlib's crc32) of count bytes
// going on from crc, through ISA-L.
std::uint32_t crc32(std::uint32_t crc, const unsigned char *bytes, std::size_t count);

// Decodes the image data of a non-interlaced PNG of whole-byte samples (bit
// depth 8 or 16; 1 to 4 or 6 bytes a pixel), from the IDAT chunk that starts
// at offset at of the file on, read in pieces: the compressed stream through
// ISA-L's inflate, which takes a third of the time zlib does, then each row
// unfiltered. row(number, bytes) gets the rows in order, as stored: rowBytes
// bytes, a whole number of pixels of bytesPerPixel. After the last row the
// rest of the image data is read for its checks: every IDAT chunk's CRC and
// the compressed stream's own checksum, where the stream ends within them.
// EndedEarly when the file ends within the image data (a chunk cut short is
// never taken for whole); Broken for data that cannot be decoded, stops
// before the last row or fails a check.
Result decodeRows(const Read &read, std::size_t at, std::size_t rowBytes,
                  std::size_t bytesPerPixel, int rows,
                  const std::function<void(int number, const unsigned char *row)> &row);

// The same over bytes already in memory.
Result decodeRows(const unsigned char *data, std::size_t length, std::size_t at,
                  std::size_t rowBytes, std::size_t bytesPerPixel, int rows,
                  const std::function<void(int number, const unsigned char *row)> &row);

} // namespace vellicor::platform::pnginflate
