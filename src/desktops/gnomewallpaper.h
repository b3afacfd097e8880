#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

namespace vellicor::platform {

// The wallpaper of GNOME and the desktops built on it (Ubuntu, Budgie, Unity,
// Pantheon): the picture's file URI in the org.gnome.desktop.background keys
// picture-uri and picture-uri-dark (GNOME 42 and later), each written by the
// gsettings tool on a worker thread and read back. The desktop itself scales
// and draws the picture; a picture style of "none", which draws none, becomes
// "zoom". Cinnamon and MATE do the same with their own schemas.
class GnomeWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    GnomeWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path);
};

} // namespace vellicor::platform
