#pragma once

#include "platform/xcbhandles.h"

#include <QStringList>
#include <optional>

namespace vellicor::platform {

// What xfdesktop shows on the X display in DISPLAY, as it tells on the root
// window: XFCE_DESKTOP_WINDOW names its desktop window once it runs, and
// each time it has drawn the picture of a monitor it names the file in
// XFDESKTOP_IMAGE_FILE_<monitor> and its backdrop in _XROOTPMAP_ID. An
// xfdesktop that ends cleanly removes these; one that crashed leaves them.
class XfdesktopScreen {
public:
    XfdesktopScreen();
    // Whether the display could be reached.
    bool usable() const { return bool(m_connection); }

    // The desktop window and the file xfdesktop has drawn on each of the first `monitors` monitors,
    // an empty text where it has drawn none yet; nothing when no desktop
    // window is there. The names a desktop window that has not drawn
    // anything yet finds are left over from one that crashed: they are
    // removed, under a grab of the server, so that they never pass for
    // what the new one drew.
    struct Drawn {
        uint32_t window = 0; // the desktop window
        QStringList files;
        // The workspace shown, as the window manager tells it
        // (_NET_CURRENT_DESKTOP); 0 without one.
        int workspace = 0;
    };
    std::optional<Drawn> drawn(int monitors);

private:
    xcb::Connection m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_desktopWindow = 0;
    xcb_atom_t m_rootPixmap = 0;
    xcb_atom_t m_currentDesktop = 0;
};

} // namespace vellicor::platform
