#pragma once

#include <QString>
#include <optional>

namespace vellicor::platform {

// The LXQt desktop, pcmanfm-qt --desktop, as it runs in this session.
struct LxqtDesktop {
    qint64 pid = 0;
    QString profile; // its --profile; pcmanfm-qt's own "default" without one
};

// The desktop of this user and session, found among the processes in
// procRoot (tests give a folder of their own); nothing when none runs.
std::optional<LxqtDesktop> runningLxqtDesktop(const QString &procRoot = QStringLiteral("/proc"));

// Where the desktop keeps the settings of a profile:
// $XDG_CONFIG_HOME/pcmanfm-qt/<profile>/settings.conf. Empty for a profile
// name that would lead out of that folder.
QString lxqtSettingsFile(const QString &profile);

// The [Desktop] settings that tell what the desktop shows.
struct LxqtWallpaperSettings {
    std::optional<QString> wallpaper; // Wallpaper=, when there is one
    QString mode;                     // WallpaperMode=: "none", "stretch", "zoom", ...
};

// Read as pcmanfm-qt writes them, through QSettings (its quoting and, from
// a Qt 5 pcmanfm-qt, its \x escapes). A fresh read of the file as it is now.
LxqtWallpaperSettings readLxqtWallpaperSettings(const QString &file);

} // namespace vellicor::platform
