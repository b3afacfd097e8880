#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace vellicor::platform {

// A string key in a desktop's settings, as the gsettings tool names it.
struct GsettingsKey {
    WallpaperBackend desktop;  // whose key it is, for the user's messages
    const char *schema;        // "org.mate.background"
    const char *key;           // "picture-filename"
    const char *schemaPackage; // the Debian package that installs the schema
    bool newer = false;        // older versions of the schema lack it
};

// Writes the text into the key with gsettings, then reads the key back: set
// only when it holds exactly that text. A failure says, for the user, what
// to install (gsettings, the schema) or what went wrong. A newer key that
// the installed schema lacks counts as set: that desktop does not read it.
WallpaperOutcome setGsettingsString(const GsettingsKey &key, const QString &text);

// The value of a schema's picture-options key that shows pictures in the
// style: Fill "zoom", Fit "scaled", Stretch "stretched", Center "centered",
// Tile "wallpaper", Span "spanned" (GNOME, Cinnamon and MATE alike).
QString gsettingsPictureOption(PictureStyle style);

// After a picture was set (any other outcome is returned as it is), writes
// the look into the schema's picture-options, primary-color ("#rrggbb") and
// color-shading-type ("solid", so that the colour is the one seen), each
// read back as the picture is; a key that already holds its value is left
// alone. Where picture-options held "none", which shows no picture, the
// outcome carries a note for the user.
WallpaperOutcome setGsettingsLook(WallpaperOutcome outcome, WallpaperBackend desktop,
                                  const char *schema, const char *schemaPackage,
                                  const PictureLook &look);

// A desktop whose wallpaper and picture style are GSettings keys written by
// the gsettings tool on a worker thread: every style is the desktop's own.
// The look asked for last is passed to the worker with each picture.
class GsettingsWallpaperSetter : public ThreadedWallpaperSetter {
public:
    QString cannotShow(PictureStyle) const override { return {}; }

protected:
    explicit GsettingsWallpaperSetter(ApplyLooking apply)
        : ThreadedWallpaperSetter(std::move(apply))
    {
    }
};

// The text as a quoted GVariant string, all ASCII: gsettings never takes it
// for a value of another kind, whatever the text holds, and the locale of
// the command line does not matter.
QString gvariantStringLiteral(const QString &text);

// The string that GVariant text, as "gsettings get" prints it, stands for:
// 'a b', "it's" or '\u00e9'. Nothing when it is not one string.
std::optional<QString> parseGvariantString(QStringView printed);

} // namespace vellicor::platform
