#pragma once

#include "gsettingstool.h"

namespace vellicor::platform {

// The wallpaper of GNOME and the desktops built on it (Ubuntu, Budgie, Unity,
// Pantheon): the picture's file URI in the org.gnome.desktop.background keys
// picture-uri and picture-uri-dark (GNOME 42 and later), each written by the
// gsettings tool on a worker thread and read back. The desktop itself lays
// the picture in the style chosen, written with it (picture-options and the
// colour keys); a style of "none", which drew none, is replaced and told of.
// Cinnamon and MATE do the same with their own schemas.
class GnomeWallpaperSetter final : public GsettingsWallpaperSetter {
public:
    GnomeWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
};

} // namespace vellicor::platform
