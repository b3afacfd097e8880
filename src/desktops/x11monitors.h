#pragma once

#include <QList>
#include <QRect>

#include <xcb/xcb.h>

// Where the monitors are on an X screen, as the plain X11 wallpaper covers them.
namespace vellicor::platform::x11 {

// Where the monitors are on the root window: as RandR tells, or the whole
// screen where it cannot tell. Larger ones come first, so that a monitor
// defined inside another one (a wide panel split in two) is drawn over it
// and shows a picture of its own.
QList<QRect> monitorsOf(xcb_connection_t *c, const xcb_screen_t *screen, QRect *primary = nullptr);

// The monitors as a picture per monitor takes them: left to right, then top
// to bottom.
QList<QRect> inReadingOrder(QList<QRect> monitors);

} // namespace vellicor::platform::x11
