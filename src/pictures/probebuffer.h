#pragma once

#include <cstddef>
#include <cstdint>

// Plain C++ on purpose (no Qt), so the fuzz target can build this file alone.
namespace vellicor::browse {

// How many leading bytes of a file the probe looks at.
inline constexpr std::size_t ProbeBufferSize = 65536;

// The formats the probe tells apart.
enum ImageKind : std::int32_t { KindNone = 0, KindGif = 1, KindJpeg = 2, KindPng = 3, KindBmp = 4 };

// The readings of one probe; all 0 when nothing was recognised. Width and
// height are 16-bit readings (0 to 65535). The depth is an int so that a
// malformed header shows the value it computes (up to 2040) rather than a
// wrapped byte.
struct ImageInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int depth = 0;
    std::int32_t kind = KindNone;

    friend bool operator==(const ImageInfo &, const ImageInfo &) = default;
};

// Reads width, height and depth from the header held in buffer, which must be
// ProbeBufferSize bytes long: the first bytes of the file, zeros after its
// end. Recognises PNG, GIF and BMP by their leading bytes and otherwise scans
// for a JPEG start-of-image sequence anywhere in the buffer, then walks the
// JPEG markers to the frame header. Never reads outside the buffer and never
// decodes pixels.
ImageInfo probeBuffer(const unsigned char *buffer);

} // namespace vellicor::browse
