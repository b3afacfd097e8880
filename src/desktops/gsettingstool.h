#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <QString>
#include <QStringView>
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

// Where the schema's picture-options key holds "none", which shows no
// picture, sets it to "zoom", which covers the screen, cropped, as Vellicor's
// own X11 wallpaper does; any other style stays. The outcome, with a note
// for the user when the style was changed.
WallpaperOutcome coverWhereNoPicture(WallpaperOutcome outcome, WallpaperBackend desktop,
                                     const char *schema);

// The text as a quoted GVariant string, all ASCII: gsettings never takes it
// for a value of another kind, whatever the text holds, and the locale of
// the command line does not matter.
QString gvariantStringLiteral(const QString &text);

// The string that GVariant text, as "gsettings get" prints it, stands for:
// 'a b', "it's" or '\u00e9'. Nothing when it is not one string.
std::optional<QString> parseGvariantString(QStringView printed);

} // namespace vellicor::platform
