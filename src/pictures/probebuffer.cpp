#include "probebuffer.h"

namespace vellicor::browse {

namespace {

// The JPEG walk gives up once its position reaches this limit. A marker byte
// then sits at most at the limit itself and the walk reads at most 8 bytes
// past it, so no position read reaches the end of the buffer.
constexpr std::size_t WalkLimit = 65525;
static_assert(WalkLimit + 8 < ProbeBufferSize);

// The 16-bit value of two bytes, the high one worth 256.
int readWord(unsigned char low, unsigned char high)
{
    return high * 256 + low;
}

// The start-of-frame markers of every JPEG process. 196 (Huffman tables), 200
// (reserved) and 204 (arithmetic conditioning) fall in the same range but
// are ordinary segments.
bool isFrameHeader(unsigned char marker)
{
    return marker >= 192 && marker <= 207 && marker != 196 && marker != 200 && marker != 204;
}

// PNG depth from the bit depth and the colour type of the IHDR chunk; -1 for
// a colour type PNG does not define.
int pngDepth(unsigned char bitDepth, unsigned char colourType)
{
    switch (colourType) {
    case 0: // grey
        return bitDepth;
    case 2: // RGB
        return bitDepth * 3;
    case 3: // palette: the index size does not matter, the palette holds 8-bit samples
        return 8;
    case 4: // grey and alpha
        return bitDepth * 2;
    case 6: // RGBA
        return bitDepth * 4;
    default:
        return -1;
    }
}

ImageInfo scanJpeg(const unsigned char *b)
{
    // The start-of-image sequence may sit anywhere, not only at the start:
    // some files carry a JPEG after a header of their own.
    std::size_t p = 0;
    while (p < WalkLimit && !(b[p] == 255 && b[p + 1] == 216 && b[p + 2] == 255))
        ++p;
    p += 2; // the 255 that opens the first marker

    while (p < WalkLimit) {
        if (b[p] == 255 && b[p + 1] != 255) {
            const std::size_t m = p + 1;
            if (isFrameHeader(b[m])) {
                ImageInfo info;
                info.kind = KindJpeg;
                info.height = readWord(b[m + 5], b[m + 4]);
                info.width = readWord(b[m + 7], b[m + 6]);
                info.depth = b[m + 8] * 8; // components × 8 bits
                return info;
            }
            // Onto the segment's last byte; the length counts itself but
            // not the marker. The position always grows, so the walk ends.
            p = m + readWord(b[m + 2], b[m + 1]);
        } else {
            ++p; // a fill byte, or anything between segments
        }
    }
    return {};
}

} // namespace

ImageInfo probeBuffer(const unsigned char *b)
{
    if (b[0] == 137 && b[1] == 80 && b[2] == 78) {
        const int depth = pngDepth(b[24], b[25]);
        if (depth >= 0) {
            ImageInfo info;
            info.kind = KindPng;
            // Low 16 bits of the big-endian 32-bit fields.
            info.width = readWord(b[19], b[18]);
            info.height = readWord(b[23], b[22]);
            info.depth = depth;
            return info;
        }
        // An unknown colour type: not a PNG after all; try the JPEG scan.
    } else if (b[0] == 71 && b[1] == 73 && b[2] == 70) {
        ImageInfo info;
        info.kind = KindGif;
        info.width = readWord(b[6], b[7]);
        info.height = readWord(b[8], b[9]);
        info.depth = (b[10] & 7) + 1; // bits of a colour index, from the colour table size
        return info;
    } else if (b[0] == 66 && b[1] == 77) {
        ImageInfo info;
        info.kind = KindBmp;
        // Low 16 bits of the little-endian 32-bit fields; a top-down
        // picture's negative height therefore reads as 65,536 minus it.
        info.width = readWord(b[18], b[19]);
        info.height = readWord(b[22], b[23]);
        info.depth = b[28];
        return info;
    }
    return scanJpeg(b);
}

} // namespace vellicor::browse
