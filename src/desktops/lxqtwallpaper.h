#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>

namespace vellicor::platform {

// LXQt: "pcmanfm-qt --set-wallpaper=<path>" hands the picture to the running
// desktop (pcmanfm-qt --desktop), which keeps it under [Desktop] Wallpaper=
// in the settings of its profile, ~/.config/pcmanfm-qt/<profile>/settings.conf;
// set only when that file names the picture afterwards. Without a running
// desktop nothing is tried: the user is told to start it.
//
// The style goes with each picture as "pcmanfm-qt --wallpaper-mode=": Fill
// as "zoom", Fit, Stretch, Center and Tile by their own names, and is read
// back from WallpaperMode= where the desktop keeps it there. An older
// desktop (1.2, as in Debian 12) shows a mode given so but keeps the one it
// started with, and knows no "zoom" there: it is given Fill as a copy of the
// picture cut to the shape of the primary monitor, to stretch. The desktop
// shows one picture on every screen, so there is no Span. The colour beside
// the picture is the desktop's own (BgColor=), which it takes from no
// command line. A mode of "none", which showed no picture, is told once.
class LxqtWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    LxqtWallpaperSetter();

    QString name() const override;
    QString cannotShow(PictureStyle style) const override;
    // Whether it can work here: pcmanfm-qt in PATH.
    static bool canWork();

private:
};

} // namespace vellicor::platform
