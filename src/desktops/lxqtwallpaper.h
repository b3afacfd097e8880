#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

namespace vellicor::platform {

// LXQt: "pcmanfm-qt --set-wallpaper=<path>" hands the picture to the running
// desktop (pcmanfm-qt --desktop), which keeps it under [Desktop] Wallpaper=
// in the settings of its profile, ~/.config/pcmanfm-qt/<profile>/settings.conf;
// set only when that file names the picture afterwards. Without a running
// desktop nothing is tried: the user is told to start it. A wallpaper mode
// of "none", which shows no picture, becomes "zoom"; any other mode stays.
class LxqtWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    LxqtWallpaperSetter();

    QString name() const override;
    // Whether it can work here: pcmanfm-qt in PATH.
    static bool canWork();
};

} // namespace vellicor::platform
