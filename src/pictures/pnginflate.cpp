#include "pnginflate.h"

#include <isa-l/crc.h>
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

// The image data chunks one after another, read in pieces as the
// compressed stream's input, each chunk's CRC worked out on the way and
// checked at its end.
struct Chunks {
    const Read &read;
    std::size_t at;                // where the next read starts
    std::size_t remaining = 0;     // bytes of the current chunk still to read
    bool inChunk = false;          // its checksum still to be checked
    std::uint32_t crc = 0;
    bool cut = false;              // the file ended within the image data
    bool damaged = false;          // a chunk failed its checksum
    std::vector<unsigned char> input = std::vector<unsigned char>(std::size_t(256) << 10);

    // Checks the checksum after the current chunk's data.
    bool endChunk()
    {
        inChunk = false;
        unsigned char stored[4];
        if (read(at, stored, 4) < 4) {
            cut = true;
            return false;
        }
        at += 4;
        if (big32(stored) != crc) {
            damaged = true;
            return false;
        }
        return true;
    }

    // The next piece of the image data into the inflater; false once it is
    // over (another chunk follows), the file has ended or a chunk is damaged.
    bool next(inflate_state &state)
    {
        for (;;) {
            if (remaining == 0) {
                if (inChunk && !endChunk())
                    return false;
                unsigned char head[8];
                if (read(at, head, 8) < 8) {
                    cut = true;
                    return false;
                }
                if (std::memcmp(head + 4, "IDAT", 4) != 0)
                    return false;
                remaining = big32(head);
                crc = crc32(0, head + 4, 4);
                inChunk = true;
                at += 8;
                continue;
            }
            const std::size_t wanted = std::min(remaining, input.size());
            const std::size_t got = read(at, input.data(), wanted);
            at += got;
            remaining -= got;
            crc = crc32(crc, input.data(), got);
            if (got < wanted) {
                // What there is goes in; the chunk cannot be checked.
                cut = true;
                remaining = 0;
                inChunk = false;
                if (got == 0)
                    return false;
            }
            state.next_in = input.data();
            state.avail_in = static_cast<std::uint32_t>(got);
            return true;
        }
    }
};

} // namespace

std::uint32_t crc32(std::uint32_t crc, const unsigned char *bytes, std::size_t count)
{
    return count == 0 ? crc : crc32_gzip_refl(crc, bytes, count);
}

Result decodeRows(const Read &read, std::size_t at, std::size_t rowBytes,
                  std::size_t bytesPerPixel, int rows,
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
    Chunks chunks{read, at};
    std::size_t filled = 0;
    int done = 0;
    // After the last row, the stream is inflated on to its end for its
    // checksum.
    while (state->block_state != ISAL_BLOCK_FINISH) {
        if (state->avail_in == 0 && !chunks.next(*state))
            break;
        state->next_out = window.data() + filled;
        state->avail_out = static_cast<std::uint32_t>(window.size() - filled);
        const std::uint32_t inBefore = state->avail_in;
        const std::uint32_t outBefore = state->avail_out;
        const int status = isal_inflate(state.get());
        if (status != ISAL_DECOMP_OK)
            return Result::Broken; // undecodable, or the stream's checksum is wrong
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
        if (done < rows && finished)
            return Result::Broken; // the stream ended before the last row
        if (done == rows && filled > 0)
            break; // more data than the picture holds: not followed, as libpng does
        if (state->avail_in == inBefore && state->avail_out == outBefore && state->avail_in > 0)
            return Result::Broken; // it went no further
    }
    // The rest of the image data's chunks, for their checksums.
    if (!chunks.damaged && !chunks.cut) {
        while (chunks.next(*state))
            state->avail_in = 0;
    }
    if (chunks.damaged)
        return Result::Broken;
    if (chunks.cut)
        return Result::EndedEarly;
    // A stream whose end the chunks never reach, after the last row, is taken
    // as libpng takes it: every chunk checked out.
    return done == rows ? Result::Done : Result::Broken;
}

Result decodeRows(const unsigned char *data, std::size_t length, std::size_t at,
                  std::size_t rowBytes, std::size_t bytesPerPixel, int rows,
                  const std::function<void(int number, const unsigned char *row)> &row)
{
    const Read read = [data, length](std::size_t offset, unsigned char *out, std::size_t count) {
        if (offset >= length)
            return std::size_t(0);
        const std::size_t n = std::min(count, length - offset);
        std::memcpy(out, data + offset, n);
        return n;
    };
    return decodeRows(read, at, rowBytes, bytesPerPixel, rows, row);
}

} // namespace vellicor::platform::pnginflate
