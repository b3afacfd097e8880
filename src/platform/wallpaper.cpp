#include "wallpaper.h"

namespace vellicor::platform {

QString NullWallpaperSetter::name() const { return QStringLiteral("none"); }

std::unique_ptr<WallpaperSetter> createWallpaperSetter()
{
    return std::make_unique<NullWallpaperSetter>();
}

} // namespace vellicor::platform
