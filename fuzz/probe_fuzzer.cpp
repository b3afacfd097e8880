// Fuzz target of the image-header probe. Every input is placed at the start
// of a heap block of exactly ProbeBufferSize bytes, zero-padded as a short
// file would be, so AddressSanitizer stops any read past the buffer. The
// result is then checked against a literal, bounds-checked rendering of the
// probe's steps and against the ranges the readings promise.
#include "pictures/probebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace vellicor::browse;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The probe written step by step, with one result variable per reading and
// every position checked, as the reference for the optimised early returns.
ImageInfo referenceProbe(const unsigned char *buffer)
{
    auto b = [buffer](std::size_t i) -> int {
        check(i < ProbeBufferSize);
        return buffer[i];
    };
    ImageInfo r;
    if (b(0) == 137 && b(1) == 80 && b(2) == 78) {
        r.kind = KindPng;
        switch (b(25)) {
        case 0: r.depth = b(24); break;
        case 2: r.depth = b(24) * 3; break;
        case 3: r.depth = 8; break;
        case 4: r.depth = b(24) * 2; break;
        case 6: r.depth = b(24) * 4; break;
        default: r.kind = KindNone; break;
        }
        if (r.kind == KindPng) {
            r.width = b(18) * 256 + b(19);
            r.height = b(22) * 256 + b(23);
        }
    }
    if (b(0) == 71 && b(1) == 73 && b(2) == 70) {
        r.kind = KindGif;
        r.width = b(7) * 256 + b(6);
        r.height = b(9) * 256 + b(8);
        r.depth = (b(10) & 7) + 1;
    }
    if (b(0) == 66 && b(1) == 77) {
        r.kind = KindBmp;
        r.width = b(19) * 256 + b(18);
        r.height = b(23) * 256 + b(22);
        r.depth = b(28);
    }
    if (r.kind != KindNone)
        return r;

    std::size_t p = 0;
    for (;;) {
        if (b(p) == 255 && b(p + 1) == 216 && b(p + 2) == 255)
            break;
        if (p >= 65525)
            break;
        ++p;
    }
    p += 2;
    if (p >= 65525)
        return {};
    for (;;) {
        if (b(p) == 255 && b(p + 1) != 255) {
            const std::size_t m = p + 1;
            const int marker = b(m);
            if ((marker >= 192 && marker <= 195) || (marker >= 197 && marker <= 199) ||
                (marker >= 201 && marker <= 203) || (marker >= 205 && marker <= 207)) {
                r.kind = KindJpeg;
                r.height = b(m + 4) * 256 + b(m + 5);
                r.width = b(m + 6) * 256 + b(m + 7);
                r.depth = b(m + 8) * 8;
                return r;
            }
            p = m + std::size_t(b(m + 1) * 256 + b(m + 2));
        } else {
            p = p + 1;
        }
        if (p >= 65525)
            return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::unique_ptr<unsigned char[]> buffer(new unsigned char[ProbeBufferSize]);
    const std::size_t n = std::min(size, ProbeBufferSize);
    if (n > 0)
        std::memcpy(buffer.get(), data, n);
    std::memset(buffer.get() + n, 0, ProbeBufferSize - n);

    const ImageInfo info = probeBuffer(buffer.get());

    check(info == referenceProbe(buffer.get()));
    check(info.kind >= KindNone && info.kind <= KindBmp);
    check(info.width >= 0 && info.width <= 65535);
    check(info.height >= 0 && info.height <= 65535);
    check(info.depth >= 0 && info.depth <= 255 * 8);
    if (info.kind == KindNone)
        check(info == ImageInfo{});
    if (info.kind == KindGif)
        check(info.depth >= 1 && info.depth <= 8);
    if (info.kind == KindJpeg)
        check(info.depth % 8 == 0);
    return 0;
}
