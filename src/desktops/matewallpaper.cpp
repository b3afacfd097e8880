#include "matewallpaper.h"

#include "gsettingstool.h"
#include "toolrun.h"

#include <QFileInfo>

namespace vellicor::platform {

MateWallpaperSetter::MateWallpaperSetter() : ThreadedWallpaperSetter(&MateWallpaperSetter::apply) {}

QString MateWallpaperSetter::name() const { return QStringLiteral("mate"); }

bool MateWallpaperSetter::canWork() { return toolInPath(QStringLiteral("gsettings")); }

WallpaperOutcome MateWallpaperSetter::apply(const QString &path)
{
    // MATE keeps a plain path, not a URI.
    const char *schema = "org.mate.background";
    return coverWhereNoPicture(setGsettingsString({WallpaperBackend::Mate, schema, "picture-filename",
                                                   "mate-desktop-common"},
                                                  QFileInfo(path).absoluteFilePath()),
                               WallpaperBackend::Mate, schema);
}

} // namespace vellicor::platform
