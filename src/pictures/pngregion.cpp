#include "pngregion.h"

#include "hugebuffer.h"
#include "picturefile.h"
#include "pnginflate.h"

#include <QRgb>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

#include <png.h>
#include <sys/mman.h>

namespace vellicor::platform {

// libpng reports a fatal error through its error function, which must not
// return: png_longjmp goes back to the setjmp of the call that started the
// work. The functions that call libpng hold no objects with destructors
// across those calls.
struct PngRegion::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureFile file;
    // The pieces of the file handed to libpng, one after another.
    std::vector<unsigned char> piece;
    std::size_t offset = 0;
    bool cut = false; // the file gave fewer bytes than it had when opened
    QSize size;
    QImage::Format format = QImage::Format_RGB32;
    bool ready = false;
    // Where the rows of a decode go.
    unsigned char *pixels = nullptr;
    int rowsDone = 0;
    bool endedEarly = false;
    // Rows of whole-byte samples come as they are stored (palette indices one
    // a byte, 16-bit samples high byte first), from pnginflate or from libpng
    // for palettes of fewer bits, and are spread to 32 bits here, in one pass
    // instead of libpng's two or three and a copy.
    enum class Spread {
        None,
        Rgb,
        Rgba,
        Grey,
        GreyAlpha,
        Palette,
        Rgb16,
        Grey16
    } spread = Spread::None;
    int channels = 1;          // bytes a pixel of a stored row
    bool storedBytes = false;  // samples of 8 or 16 bits: rows decoded by pnginflate
    quint32 palette[256] = {}; // as the words of the image's format
    bool premultiplied = false;
    quint32 alphaWord(quint32 argb) const { return premultiplied ? qPremultiply(argb) : argb; }
};

namespace {

[[noreturn]] void jumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quiet(png_structp, png_const_charp) {}

// Whether this reader takes the picture, and whether its rows carry alpha.
// Interlaced pictures, transparency given as one colour of a grey picture,
// and 16-bit pictures with alpha are left to Qt.
bool takes(png_structp png, png_infop info, bool *alpha)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        *alpha = false;
        return !transparentColour;
    case PNG_COLOR_TYPE_RGB:
        // One transparent colour becomes alpha, as Qt's reader makes it (of
        // a 16-bit picture, Qt 6.4's reader leaves those pixels unset).
        *alpha = transparentColour;
        return true;
    case PNG_COLOR_TYPE_PALETTE:
        *alpha = transparentColour;
        return true;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        *alpha = true;
        return depth == 8;
    default:
        return false;
    }
}

// Readies the spread of 8-bit rows in takeRow, for the kinds it knows: RGB
// and grey with or without alpha, and palettes of any depth (indices a byte
// each). Alpha comes premultiplied (Format_ARGB32_Premultiplied) in
// pictures of a megapixel or more, which QImage::scaled() converts so before
// its smooth scaling anyway: that spares converting the whole picture
// afterwards. Smaller ones it scales through its painter, from
// Format_ARGB32, as Qt's reader gives them. False for the rest, whose rows
// libpng lays out.
bool spreadHere(png_structp png, png_infop info, PngRegion::State &s)
{
    using Spread = PngRegion::State::Spread;
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    s.premultiplied =
        double(png_get_image_width(png, info)) * png_get_image_height(png, info) >= 1 << 20;
    Spread spread = Spread::None;
    int channels = 1;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &colours, &count) || count > 256)
            return false;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (transparentColour)
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
        for (int i = 0; i < count; ++i) {
            const quint32 a = alphas && i < alphaCount ? alphas[i] : 0xff;
            s.palette[i] = s.alphaWord(a << 24 | quint32(colours[i].red) << 16 |
                                       quint32(colours[i].green) << 8 | colours[i].blue);
        }
        // An index beyond the palette shows its first entry, as Qt's reader
        // and libpng show it.
        std::fill(std::begin(s.palette) + count, std::end(s.palette), s.palette[0]);
        if (depth < 8)
            png_set_packing(png);
        spread = Spread::Palette;
    } else if (transparentColour) {
        return false;
    } else if (depth == 16 && type == PNG_COLOR_TYPE_RGB) {
        spread = Spread::Rgb16;
        channels = 6;
    } else if (depth == 16 && type == PNG_COLOR_TYPE_GRAY) {
        spread = Spread::Grey16;
        channels = 2;
    } else if (depth != 8) {
        return false;
    } else if (type == PNG_COLOR_TYPE_RGB) {
        spread = Spread::Rgb;
        channels = 3;
    } else if (type == PNG_COLOR_TYPE_RGB_ALPHA) {
        spread = Spread::Rgba;
        channels = 4;
    } else if (type == PNG_COLOR_TYPE_GRAY) {
        spread = Spread::Grey;
    } else if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        spread = Spread::GreyAlpha;
        channels = 2;
    } else {
        return false;
    }
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * channels)
        return false;
    const bool alpha = spread == Spread::Rgba || spread == Spread::GreyAlpha ||
                       (spread == Spread::Palette && transparentColour);
    s.size = QSize(int(width), int(png_get_image_height(png, info)));
    s.format = !alpha            ? QImage::Format_RGB32
               : s.premultiplied ? QImage::Format_ARGB32_Premultiplied
                                 : QImage::Format_ARGB32;
    s.spread = spread;
    s.channels = channels;
    s.storedBytes = depth == 8 || depth == 16;
    s.ready = true;
    return true;
}

// Sets the rows' layout once the header is in. Rows of the kinds spreadHere
// knows are spread by takeRow; for the rest libpng makes 8-bit blue, green,
// red and alpha (or a filler byte of 0xff) in the order of the words of
// Format_ARGB32 (Format_RGB32), which is what Qt's reader makes of the
// picture: a palette looked up, grey repeated in all three colours, samples
// of fewer bits spread over 0 to 255 and 16-bit samples rounded.
void takeHeader(png_structp png, png_infop info)
{
    auto *s = static_cast<PngRegion::State *>(png_get_progressive_ptr(png));
    bool alpha = false;
    if (!takes(png, info, &alpha))
        return;
#ifdef PNG_IGNORE_ADLER32
    // libpng checks every image data chunk's CRC, which covers every
    // compressed byte, so the compressed stream's own sum of the
    // decompressed data adds little against a damaged file; and its decode
    // stops at the last row, before that sum. Set before
    // png_read_update_info, which readies the decompression.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    const int type = png_get_color_type(png, info);
    if (spreadHere(png, info, *s))
        return;
    // A palette, grey below 8 bits, transparency to alpha; only where needed,
    // since libpng then works through every row once more.
    if (type == PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) < 8 ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else if (alpha) {
        png_set_swap_alpha(png);
    } else {
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return;
    s->size = QSize(int(width), int(png_get_image_height(png, info)));
    s->format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    s->ready = true;
}

// A 16-bit sample as stored (high byte first) rounded to 8 bits, as
// libpng's png_set_scale_16 rounds it: v * 255 / 65535 to the nearest.
inline quint32 to8(const unsigned char *sample)
{
    const int high = sample[0];
    return quint32(high + (((int(sample[1]) - high + 128) * 65535) >> 24)) & 0xff;
}

// Spreads one row as stored (or as libpng laid it out) into the picture.
void spreadRow(const PngRegion::State &s, const unsigned char *row, unsigned char *out)
{
    const std::size_t width = std::size_t(s.size.width());
    auto *words = reinterpret_cast<quint32 *>(out);
    using Spread = PngRegion::State::Spread;
    switch (s.spread) {
    case Spread::None:
        std::memcpy(out, row, width * 4);
        break;
    case Spread::Rgb:
        for (std::size_t x = 0; x < width; ++x, row += 3)
            words[x] = 0xff000000u | quint32(row[0]) << 16 | quint32(row[1]) << 8 | row[2];
        break;
    case Spread::Rgba:
        for (std::size_t x = 0; x < width; ++x, row += 4)
            words[x] = s.alphaWord(quint32(row[3]) << 24 | quint32(row[0]) << 16 |
                                   quint32(row[1]) << 8 | row[2]);
        break;
    case Spread::Grey:
        for (std::size_t x = 0; x < width; ++x)
            words[x] = 0xff000000u | quint32(row[x]) * 0x010101u;
        break;
    case Spread::GreyAlpha:
        for (std::size_t x = 0; x < width; ++x, row += 2)
            words[x] = s.alphaWord(quint32(row[1]) << 24 | quint32(row[0]) * 0x010101u);
        break;
    case Spread::Palette:
        for (std::size_t x = 0; x < width; ++x)
            words[x] = s.palette[row[x]];
        break;
    case Spread::Rgb16:
        for (std::size_t x = 0; x < width; ++x, row += 6)
            words[x] =
                0xff000000u | quint32(to8(row)) << 16 | quint32(to8(row + 2)) << 8 | to8(row + 4);
        break;
    case Spread::Grey16:
        for (std::size_t x = 0; x < width; ++x, row += 2)
            words[x] = 0xff000000u | quint32(to8(row)) * 0x010101u;
        break;
    }
}

// Copies each decoded row out while it is in the cache.
void takeRow(png_structp png, png_bytep row, png_uint_32 number, int)
{
    auto *s = static_cast<PngRegion::State *>(png_get_progressive_ptr(png));
    if (!row || !s->pixels || number >= png_uint_32(s->size.height()))
        return;
    spreadRow(*s, row, s->pixels + std::size_t(number) * std::size_t(s->size.width()) * 4);
    ++s->rowsDone;
}

// Where the data of the first IDAT chunk starts: everything before it is the
// header. Zero when the chunks run past the end of the file first.
std::size_t imageDataStart(const PictureFile &file)
{
    const std::size_t length = file.size();
    std::size_t at = 8;
    unsigned char head[8];
    while (length - at >= 8 && file.readAt(at, head, 8) == 8) {
        const std::size_t chunk = png_get_uint_32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            return at + 8;
        if (chunk > length - at - 8 || length - at - 8 - chunk < 4)
            return 0;
        at += 12 + chunk;
    }
    return 0;
}

// Where the image data chunks from at on end: after the last one's
// checksum; the file's end, and cut, where one of them runs past it.
std::size_t imageDataEnd(const PictureFile &file, std::size_t at, bool *cut)
{
    const std::size_t length = file.size();
    unsigned char head[8];
    *cut = false;
    while (at <= length && length - at >= 8 && file.readAt(at, head, 8) == 8) {
        if (std::memcmp(head + 4, "IDAT", 4) != 0)
            return at;
        const std::size_t chunk = png_get_uint_32(head);
        if (chunk > length - at - 8 || length - at - 8 - chunk < 4)
            break;
        at += 12 + chunk;
    }
    *cut = true;
    return length;
}

// Reads the file on to end in pieces and hands them to libpng's progressive
// reader, until done() holds. Only called where a setjmp catches libpng's
// errors: it makes no object with a destructor.
template <typename Done> void feed(PngRegion::State &s, std::size_t end, Done done)
{
    while (s.offset < end && !done()) {
        const std::size_t wanted = std::min(s.piece.size(), end - s.offset);
        const std::size_t got = s.file.readAt(s.offset, s.piece.data(), wanted);
        if (got > 0)
            png_process_data(s.png, s.info, s.piece.data(), got);
        s.offset += got;
        if (got < wanted) {
            s.cut = true; // shorter now than when it was opened
            return;
        }
    }
}

// Feeds the file to libpng up to end; false when libpng gave up.
bool feedToEnd(PngRegion::State &s, std::size_t end)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    feed(s, end, [] { return false; });
    return true;
}

} // namespace

PngRegion::PngRegion() : m(std::make_unique<State>()) {}

PngRegion::~PngRegion()
{
    if (m->png)
        png_destroy_read_struct(&m->png, m->info ? &m->info : nullptr, nullptr);
}

bool PngRegion::open(const QString &path)
{
    State &s = *m;
    if (!s.file.open(path) || s.file.size() < 8)
        return false;
    unsigned char signature[8];
    if (s.file.readAt(0, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    s.piece.resize(std::size_t(64) << 10);
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, quiet);
    if (!s.png)
        return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return false;
    // The header alone, up to the image data, so that the reader calls
    // takeHeader before any row.
    const std::size_t header = imageDataStart(s.file);
    if (header == 0)
        return false;
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_progressive_read_fn(s.png, &s, takeHeader, takeRow, nullptr);
    feed(s, header, [] { return false; });
    return s.ready && !s.cut;
}

bool PngRegion::dataEndedEarly() const
{
    return m->endedEarly;
}

QSize PngRegion::size() const
{
    return m->ready ? m->size : QSize();
}

QImage PngRegion::decode(HugeBuffer &buffer)
{
    State &s = *m;
    if (!s.ready)
        return {};
    s.ready = false;
    const std::size_t stride = std::size_t(s.size.width()) * 4;
    s.pixels = buffer.reserve(stride * std::size_t(s.size.height()));
    if (!s.pixels)
        return {};
    s.rowsDone = 0;
    // Whatever happens below, a file written meanwhile may have given part
    // of its old content and part of its new: it is passed over this time,
    // as one still being copied is.
    const auto changed = [&s] {
        const bool changed = !s.file.unchanged();
        s.endedEarly = s.endedEarly || changed;
        return changed;
    };
    if (s.storedBytes && s.spread != State::Spread::None) {
        // The picture's pages are made ready on the other core, ahead of the
        // rows: the kernel clears each new page, a tenth of the decode's time.
#ifdef MADV_POPULATE_WRITE
        const std::size_t bytes = stride * std::size_t(s.size.height());
        // Without a thread to spare, the rows fault the pages in themselves.
        const auto populate = [p = s.pixels, bytes] { ::madvise(p, bytes, MADV_POPULATE_WRITE); };
        auto ready = std::async(std::launch::async | std::launch::deferred, populate);
#endif
        // Rows of byte samples: inflated through ISA-L and unfiltered here,
        // every chunk's checksum and the stream's own checked on the way.
        const std::size_t rowBytes = std::size_t(s.size.width()) * std::size_t(s.channels);
        const pnginflate::Read read = [&s](std::size_t offset, unsigned char *out,
                                           std::size_t count) {
            return s.file.readAt(offset, out, count);
        };
        // The header was read up to the first image data chunk's own header.
        const pnginflate::Result result = pnginflate::decodeRows(
            read, s.offset - 8, rowBytes, std::size_t(s.channels), s.size.height(),
            [&s, stride](int number, const unsigned char *row) {
                spreadRow(s, row, s.pixels + std::size_t(number) * stride);
                ++s.rowsDone;
            });
        s.endedEarly = result == pnginflate::Result::EndedEarly;
        if (changed() || result != pnginflate::Result::Done)
            return {};
        return QImage(s.pixels, s.size.width(), s.size.height(), qsizetype(stride), s.format);
    }
    // The rest through libpng, which checks each image data chunk's CRC: fed
    // to the end of the last one, so that every one is checked, but not what
    // follows.
    bool dataCut = false;
    const std::size_t end = imageDataEnd(s.file, s.offset - 8, &dataCut);
    const bool fed = feedToEnd(s, end);
    // libpng waits for more data where the file ends within the picture; a
    // chunk cut short is never taken for whole.
    s.endedEarly = dataCut || s.cut;
    if (changed() || !fed || s.endedEarly || s.rowsDone < s.size.height())
        return {};
    return QImage(s.pixels, s.size.width(), s.size.height(), qsizetype(stride), s.format);
}

} // namespace vellicor::platform
