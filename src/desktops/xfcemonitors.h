#pragma once

#include <QList>
#include <QRect>
#include <QStringList>

namespace vellicor::platform {

// The monitors and workspaces of the X display in DISPLAY, named as
// xfdesktop names them in its properties.
struct XfceLayout {
    // xfdesktop takes a monitor's name from GTK 3, which gives each RandR
    // monitor the name of its first output (the connector: "HDMI-1"), never
    // the monitor's own name ("xrandr --setmonitor LEFT ..."), and drops
    // spaces and tabs. Without RandR 1.3 xfdesktop numbers them: "0".
    QStringList monitors;
    // Where each of monitors is on the screen, from RandR 1.5's monitors;
    // empty where the server cannot tell (then xfdesktop is given one picture
    // for all). primary: the index of the primary monitor, -1 for none.
    QList<QRect> places;
    int primary = -1;
    int workspaces = 1; // _NET_NUMBER_OF_DESKTOPS of the window manager, 1 without one
};

XfceLayout xfceLayout();

} // namespace vellicor::platform
