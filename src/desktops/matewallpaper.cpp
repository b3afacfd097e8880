/*
 * Sets the MATE wallpaper by writing the picture's absolute path, not a URI, into
 * org.mate.background picture-filename through gsettings, then passing that outcome with the look
 * to setGsettingsLook for the style and colour keys.
 */
#include "matewallpaper.h"

#include "gsettingstool.h"
#include "toolrun.h"

#include <QFileInfo>

namespace vellicor::platform {

// The base class is handed apply as the function that does the work.
MateWallpaperSetter::MateWallpaperSetter() : GsettingsWallpaperSetter(&MateWallpaperSetter::apply)
{
}

QString MateWallpaperSetter::name() const { return QStringLiteral("mate"); }

// Only the gsettings tool in PATH is checked, not whether a MATE session runs.
bool MateWallpaperSetter::canWork() { return toolInPath(QStringLiteral("gsettings")); }

WallpaperOutcome MateWallpaperSetter::apply(const QString &path, const PictureLook &look)
{
    // MATE keeps a plain path, not a URI.
    const char *schema = "org.mate.background";
    const char *package = "mate-desktop-common";
    return setGsettingsLook(
        setGsettingsString({WallpaperBackend::Mate, schema, "picture-filename", package},
                           QFileInfo(path).absoluteFilePath()),
        WallpaperBackend::Mate, schema, package, look);
}

} // namespace vellicor::platform
