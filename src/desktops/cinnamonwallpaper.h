#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

namespace vellicor::platform {

// Cinnamon: the org.cinnamon.desktop.background key picture-uri, a file URI,
// written and read back through gsettings.
class CinnamonWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    CinnamonWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path);
};

} // namespace vellicor::platform
