#pragma once

#include "gsettingstool.h"

namespace vellicor::platform {

// Cinnamon: the org.cinnamon.desktop.background key picture-uri, a file URI,
// and the style and colour keys, written and read back through gsettings.
class CinnamonWallpaperSetter final : public GsettingsWallpaperSetter {
public:
    CinnamonWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
};

} // namespace vellicor::platform
