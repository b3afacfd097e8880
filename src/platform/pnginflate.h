#pragma once

#include <cstddef>
#include <functional>

namespace vellicor::platform::pnginflate {

enum class Result { Done, Broken, EndedEarly };

// Decodes the image data of a non-interlaced PNG of whole-byte samples (bit
// depth 8 or 16; 1 to 4 or 6 bytes a pixel), from the IDAT chunk that starts
// at offset at of the file's data on: the compressed stream through ISA-L's
// inflate, which takes a third of the time zlib does, then each row
// unfiltered. row(number, bytes) gets the rows in order, as stored: rowBytes
// bytes, a whole number of pixels of bytesPerPixel. Stops after the last row.
// EndedEarly when the file ends within the image data; Broken for data that
// cannot be decoded or stops before the last row. Chunk checksums are not
// looked at here.
Result decodeRows(const unsigned char *data, std::size_t length, std::size_t at,
                  std::size_t rowBytes, std::size_t bytesPerPixel, int rows,
                  const std::function<void(int number, const unsigned char *row)> &row);

} // namespace vellicor::platform::pnginflate
