#pragma once

#include "gsettingstool.h"

namespace vellicor::platform {

// MATE: the org.mate.background key picture-filename, a plain path, and the
// style and colour keys, written and read back through gsettings.
class MateWallpaperSetter final : public GsettingsWallpaperSetter {
public:
    MateWallpaperSetter();

    QString name() const override;
    // Whether it can work here.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
};

} // namespace vellicor::platform
