#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <xcb/xcb.h>

// How the plain X11 wallpaper reaches the screen: drawn into a pixmap that
// becomes the root window's background and is published for the programs
// that look for it.
namespace vellicor::platform::x11 {

// One monitor's share of the root window: where, and the picture drawn there
// in the server's pixels.
struct Placed {
    QPoint at;
    QImage pixels;
};

// Draws the pictures into a new pixmap of the screen's size, black where no
// monitor is, and makes it the root window's background. The reason when the
// server did not take it, else empty.
QString publish(xcb_connection_t *c, const xcb_screen_t *screen, const QList<Placed> &pictures,
                uint8_t depth);

} // namespace vellicor::platform::x11
