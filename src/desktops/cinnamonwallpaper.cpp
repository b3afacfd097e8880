#include "cinnamonwallpaper.h"

#include "gsettingstool.h"
#include "toolrun.h"

#include <QFileInfo>
#include <QUrl>

namespace vellicor::platform {

CinnamonWallpaperSetter::CinnamonWallpaperSetter() : ThreadedWallpaperSetter(&CinnamonWallpaperSetter::apply) {}

QString CinnamonWallpaperSetter::name() const { return QStringLiteral("cinnamon"); }

bool CinnamonWallpaperSetter::canWork() { return toolInPath(QStringLiteral("gsettings")); }

WallpaperOutcome CinnamonWallpaperSetter::apply(const QString &path)
{
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const char *schema = "org.cinnamon.desktop.background";
    return coverWhereNoPicture(
        setGsettingsString({WallpaperBackend::Cinnamon, schema, "picture-uri", "cinnamon-desktop-data"}, uri),
        WallpaperBackend::Cinnamon, schema);
}

} // namespace vellicor::platform
