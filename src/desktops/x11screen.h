#pragma once

#include <QImage>

#include <xcb/xcb.h>

#include <optional>

// The X screen the plain X11 wallpaper is drawn on, and its pixels.
namespace vellicor::platform::x11 {

// How the server wants the root window's pixels in a ZPixmap image.
struct PixelFormat {
    uint8_t depth = 0;
    QImage::Format format = QImage::Format_Invalid; // RGB32 or RGB16
    bool redLow = false;                            // red in the low bits, blue in the high ones
    bool swapBytes = false;                         // the server's byte order differs from ours
    bool operator==(const PixelFormat &) const = default;
};

// The screen of that number, or null.
const xcb_screen_t *screenOf(xcb_connection_t *c, int number);

// The root window's pixel format, where it is one this program draws in:
// 24 bits in 32, either way round, or 16 bits as 5-6-5.
std::optional<PixelFormat> rootPixelFormat(xcb_connection_t *c, const xcb_screen_t *screen);

// The picture in the server's pixels, its rows packed as the server takes them.
QImage toServerPixels(const QImage &picture, const PixelFormat &f);

} // namespace vellicor::platform::x11
