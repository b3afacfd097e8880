#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

namespace vellicor::platform {

// MATE: the org.mate.background key picture-filename, a plain path, written
// and read back through gsettings.
class MateWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    MateWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path);
};

} // namespace vellicor::platform
