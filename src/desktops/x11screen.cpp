/*
 * Finds the X screen of a given number, works out how its root visual lays out pixels, and
 * converts Qt images into that layout. rootPixelFormat accepts only 32-bit pixels with 8-bit
 * channels in either red and blue order, or 16-bit 5-6-5. toServerPixels applies the PixelFormat
 * it returns: it converts the image, packs the rows, swaps red and blue, then swaps bytes.
 */
#include "x11screen.h"

#include <QSysInfo>
#include <QtEndian>

namespace vellicor::platform::x11 {

const xcb_screen_t *screenOf(xcb_connection_t *c, int number)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // number counts down once per screen. A negative number, or one past the last screen, returns
    // null.
    for (; it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

std::optional<PixelFormat> rootPixelFormat(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_visualtype_t *visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual;
         xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    int bitsPerPixel = 0;
    const xcb_format_t *formats = xcb_setup_pixmap_formats(setup);
    // The bits per pixel stored at the root depth. With no match it stays 0, and no format is
    // accepted.
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
        if (formats[i].depth == screen->root_depth)
            bitsPerPixel = formats[i].bits_per_pixel;
    }
    if (!visual)
        return std::nullopt;

    PixelFormat f;
    f.depth = screen->root_depth;
    const bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // Bytes are swapped only when the server's byte order and this machine's differ.
    f.swapBytes = serverLittle != (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    if (bitsPerPixel == 32 && visual->green_mask == 0xff00 &&
        ((visual->red_mask == 0xff0000 && visual->blue_mask == 0xff) ||
         (visual->red_mask == 0xff && visual->blue_mask == 0xff0000))) {
        f.format = QImage::Format_RGB32;
        // RGB32 keeps red at 0xff0000, so a visual with red at 0xff gets red and blue swapped in
        // toServerPixels.
        f.redLow = visual->red_mask == 0xff;
        return f;
    }
    if (bitsPerPixel == 16 && visual->red_mask == 0xf800 && visual->green_mask == 0x07e0 &&
        visual->blue_mask == 0x001f) {
        f.format = QImage::Format_RGB16;
        return f;
    }
    return std::nullopt;
}

QImage toServerPixels(const QImage &picture, const PixelFormat &f)
{
    QImage image = picture.convertToFormat(f.format);
    // The server takes rows padded to 32 bits and nothing more. A view into
    // a larger decode (a JPEG is cut on its block edges) has longer rows:
    // those are packed.
    if (image.bytesPerLine() != (qsizetype(image.width()) * image.depth() + 31) / 32 * 4)
        image = image.copy();
    if (f.redLow)
        image = std::move(image).rgbSwapped();
    // Each pixel is reversed in place, 4 bytes for RGB32 and 2 for RGB16.
    if (f.swapBytes) {
        for (int y = 0; y < image.height(); ++y) {
            uchar *line = image.scanLine(y);
            if (f.format == QImage::Format_RGB32)
                qbswap<4>(line, image.width(), line);
            else
                qbswap<2>(line, image.width(), line);
        }
    }
    return image;
}

} // namespace vellicor::platform::x11
