/*
 * Finds this user's pcmanfm-qt running with --desktop among the processes under procRoot, along
 * with its profile. It turns that profile into the path of its settings.conf and reads the
 * Wallpaper and WallpaperMode keys from it. Callers chain these in that order: process, then
 * profile, then file, then settings.
 */
#include "lxqtdesktop.h"

#include "procinfo.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace vellicor::platform {

namespace {

// pcmanfm-qt's profile option, in each form its command line parser takes:
// --profile=NAME, --profile NAME, -p NAME, -pNAME.
std::optional<QString> profileOption(const QStringList &arguments)
{
    // Index 0 is the program name; "--" ends the options, so an argument after it is never read as
    // a profile.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        // Ten is the length of "--profile=", so "--profile=work" gives "work".
        if (argument.startsWith(u"--profile="))
            return argument.mid(10);
        if ((argument == u"--profile" || argument == u"-p") && i + 1 < arguments.size())
            return arguments[i + 1];
        // "-pwork" gives "work"; a bare "-p" with no value after it falls through and yields
        // nothing.
        if (argument.startsWith(u"-p") && argument.size() > 2)
            return argument.mid(2);
    }
    return std::nullopt;
}

} // namespace

std::optional<LxqtDesktop> runningLxqtDesktop(const QString &procRoot)
{
    for (const proc::UserProcess &process :
         proc::userProcessesNamed(QStringLiteral("pcmanfm-qt"), procRoot)) {
        const QStringList options = process.arguments.mid(1);
        // The first pcmanfm-qt listing --desktop among its options wins; other pcmanfm-qt
        // processes are skipped.
        if (options.contains(QStringLiteral("--desktop")))
            return LxqtDesktop{
                process.pid, profileOption(process.arguments).value_or(QStringLiteral("default"))};
    }
    return std::nullopt;
}

QString lxqtSettingsFile(const QString &profile)
{
    // Empty, "." or ".." names, a slash or a NUL would point outside pcmanfm-qt's folder, so no
    // path is given.
    if (profile.isEmpty() || profile == u"." || profile == u".." || profile.contains(u'/') ||
        profile.contains(QChar(0)))
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pcmanfm-qt/") + profile + QStringLiteral("/settings.conf");
}

LxqtWallpaperSettings readLxqtWallpaperSettings(const QString &file)
{
    LxqtWallpaperSettings result;
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant wallpaper = settings.value(QStringLiteral("Desktop/Wallpaper"));
    // A name with a comma, written without quotes by hand, reads as a list.
    if (wallpaper.typeId() == QMetaType::QStringList)
        result.wallpaper = wallpaper.toStringList().join(u',');
    else if (wallpaper.isValid())
        result.wallpaper = wallpaper.toString();
    // A missing key reads as an empty mode.
    result.mode = settings.value(QStringLiteral("Desktop/WallpaperMode")).toString();
    return result;
}

} // namespace vellicor::platform
