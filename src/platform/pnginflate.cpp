#include "pnginflate.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vellicor::platform::pnginflate {

namespace {

std::size_t big32(const unsigned char *p)
{
    return std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | std::size_t(p[2]) << 8 | p[3];
}

// The Paeth predictor without branches, which the picture's data would
// mispredict: a when it is nearest, else b when nearer than c, else c.
inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int useA = -int(pa <= pb && pa <= pc);
    const int useB = ~useA & -int(pb <= pc);
    return (a & useA) | (b & useB) | (c & ~(useA | useB));
}

// Undoes a row's filter in place, against the row before it (zeros for the
// first), for Bpp bytes a pixel and n a whole number of pixels: the filters
// that refer to the pixel to the left keep it in registers. False for a
// filter type PNG does not have.
template <std::size_t Bpp>
bool unfilterRow(unsigned char type, unsigned char *x, const unsigned char *prior, std::size_t n)
{
    switch (type) {
    case 0:
        return true;
    case 1: {
        unsigned char left[Bpp];
        for (std::size_t k = 0; k < Bpp; ++k)
            left[k] = x[k];
        for (std::size_t i = Bpp; i < n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k)
                left[k] = x[i + k] = static_cast<unsigned char>(x[i + k] + left[k]);
        }
        return true;
    }
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            x[i] = static_cast<unsigned char>(x[i] + prior[i]);
        return true;
    case 3: {
        unsigned left[Bpp];
        for (std::size_t k = 0; k < Bpp; ++k)
            left[k] = x[k] = static_cast<unsigned char>(x[k] + (prior[k] >> 1));
        for (std::size_t i = Bpp; i < n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k)
                left[k] = x[i + k] =
                    static_cast<unsigned char>(x[i + k] + ((left[k] + prior[i + k]) >> 1));
        }
        return true;
    }
    case 4: {
        int left[Bpp];
        int upLeft[Bpp];
        for (std::size_t k = 0; k < Bpp; ++k) {
            left[k] = x[k] = static_cast<unsigned char>(x[k] + prior[k]);
            upLeft[k] = prior[k];
        }
        for (std::size_t i = Bpp; i < n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k) {
                const int up = prior[i + k];
                left[k] = x[i + k] =
                    static_cast<unsigned char>(x[i + k] + paeth(left[k], up, upLeft[k]));
                upLeft[k] = up;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool unfilter(unsigned char type, unsigned char *x, const unsigned char *prior, std::size_t n,
              std::size_t bpp)
{
    switch (bpp) {
    case 1:
        return unfilterRow<1>(type, x, prior, n);
    case 2:
        return unfilterRow<2>(type, x, prior, n);
    case 3:
        return unfilterRow<3>(type, x, prior, n);
    case 4:
        return unfilterRow<4>(type, x, prior, n);
    default:
        return unfilterRow<6>(type, x, prior, n);
    }
}

// The image data chunks one after another, as the compressed stream's input.
struct Chunks {
    const unsigned char *data;
    std::size_t length;
    std::size_t at;
    bool cut = false; // the file ended within them

    // The next chunk's data into the inflater; false once the image data is
    // over (another chunk follows) or the file has ended.
    bool next(inflate_state &state)
    {
        for (;;) {
            if (at >= length || length - at < 8) {
                cut = true;
                return false;
            }
            if (std::memcmp(data + at + 4, "IDAT", 4) != 0)
                return false;
            const std::size_t size = big32(data + at);
            const std::size_t start = at + 8;
            std::size_t available = size;
            if (size > length - start) {
                available = length - start;
                at = length;
            } else {
                at = start + size + 4; // past the checksum
            }
            if (available == 0)
                continue;
            state.next_in = const_cast<std::uint8_t *>(data + start);
            state.avail_in = static_cast<std::uint32_t>(std::min<std::size_t>(available, 1u << 30));
            return true;
        }
    }
};

} // namespace

Result decodeRows(const unsigned char *data, std::size_t length, std::size_t at,
                  std::size_t rowBytes, std::size_t bytesPerPixel, int rows,
                  const std::function<void(int number, const unsigned char *row)> &row)
{
    if (rows <= 0 || bytesPerPixel == 0 || bytesPerPixel == 5 || bytesPerPixel > 6 ||
        rowBytes == 0 || rowBytes % bytesPerPixel != 0)
        return Result::Broken;
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;
    // Rows are taken out of a window of a few hundred kilobytes as they are
    // inflated into it: each with its filter byte first.
    const std::size_t stride = rowBytes + 1;
    const std::size_t windowRows = std::max<std::size_t>(2, (std::size_t(256) << 10) / stride + 1);
    std::vector<unsigned char> window(windowRows * stride);
    std::vector<unsigned char> prior(rowBytes, 0);
    Chunks chunks{data, length, at};
    std::size_t filled = 0;
    int done = 0;
    while (done < rows) {
        if (state->avail_in == 0 && state->block_state != ISAL_BLOCK_FINISH && !chunks.next(*state))
            break;
        state->next_out = window.data() + filled;
        state->avail_out = static_cast<std::uint32_t>(window.size() - filled);
        const std::uint32_t inBefore = state->avail_in;
        const std::uint32_t outBefore = state->avail_out;
        const int status = isal_inflate(state.get());
        // The stream's own sum comes after the last row; the chunk checksums
        // cover the data already.
        if (status != ISAL_DECOMP_OK && status != ISAL_INCORRECT_CHECKSUM)
            return Result::Broken;
        filled = window.size() - state->avail_out;
        std::size_t used = 0;
        for (; filled - used >= stride && done < rows; used += stride, ++done) {
            unsigned char *r = window.data() + used;
            if (!unfilter(r[0], r + 1, prior.data(), rowBytes, bytesPerPixel))
                return Result::Broken;
            row(done, r + 1);
            std::memcpy(prior.data(), r + 1, rowBytes);
        }
        if (used > 0) {
            std::memmove(window.data(), window.data() + used, filled - used);
            filled -= used;
        }
        const bool finished = state->block_state == ISAL_BLOCK_FINISH;
        if (done < rows &&
            (finished || status == ISAL_INCORRECT_CHECKSUM ||
             (state->avail_in == inBefore && state->avail_out == outBefore && state->avail_in > 0)))
            return Result::Broken; // the stream ended, or went no further, before the last row
    }
    if (done == rows)
        return Result::Done;
    return chunks.cut ? Result::EndedEarly : Result::Broken;
}

} // namespace vellicor::platform::pnginflate
