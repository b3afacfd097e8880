#include "cinnamonwallpaper.h"

#include "gsettingstool.h"
#include "toolrun.h"

#include <QFileInfo>
#include <QUrl>

namespace vellicor::platform {

CinnamonWallpaperSetter::CinnamonWallpaperSetter()
    : GsettingsWallpaperSetter(&CinnamonWallpaperSetter::apply)
{
}

QString CinnamonWallpaperSetter::name() const { return QStringLiteral("cinnamon"); }

bool CinnamonWallpaperSetter::canWork() { return toolInPath(QStringLiteral("gsettings")); }

WallpaperOutcome CinnamonWallpaperSetter::apply(const QString &path, const PictureLook &look)
{
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const char *schema = "org.cinnamon.desktop.background";
    const char *package = "cinnamon-desktop-data";
    return setGsettingsLook(
        setGsettingsString({WallpaperBackend::Cinnamon, schema, "picture-uri", package}, uri),
        WallpaperBackend::Cinnamon, schema, package, look);
}

} // namespace vellicor::platform
