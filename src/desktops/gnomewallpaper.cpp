#include "gnomewallpaper.h"

#include "gsettingstool.h"
#include "toolrun.h"

#include <QFileInfo>
#include <QUrl>

namespace vellicor::platform {

GnomeWallpaperSetter::GnomeWallpaperSetter()
    : GsettingsWallpaperSetter(&GnomeWallpaperSetter::apply)
{
}

QString GnomeWallpaperSetter::name() const { return QStringLiteral("gnome"); }

bool GnomeWallpaperSetter::canWork() { return toolInPath(QStringLiteral("gsettings")); }

WallpaperOutcome GnomeWallpaperSetter::apply(const QString &path, const PictureLook &look)
{
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const char *schema = "org.gnome.desktop.background";
    const char *package = "gsettings-desktop-schemas";
    // GNOME 42 and later show the dark key's picture in the dark style;
    // earlier versions have no such key.
    WallpaperOutcome outcome =
        setGsettingsString({WallpaperBackend::Gnome, schema, "picture-uri", package}, uri);
    if (outcome.kind == WallpaperOutcome::Kind::Set) {
        outcome = setGsettingsString(
            {WallpaperBackend::Gnome, schema, "picture-uri-dark", package, true}, uri);
    }
    return setGsettingsLook(outcome, WallpaperBackend::Gnome, schema, package, look);
}

} // namespace vellicor::platform
