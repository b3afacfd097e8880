#include "lxqtwallpaper.h"

#include "lxqtdesktop.h"
#include "toolrun.h"
#include "uprightcopy.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <memory>

namespace vellicor::platform {

namespace {

const QString Program = QStringLiteral("pcmanfm-qt");
const QString None = QStringLiteral("none");
const QString Zoom = QStringLiteral("zoom");
// The desktop answers pcmanfm-qt's call once it has saved its settings;
// this is for a slow disk.
constexpr int ReadBackMs = 2000;

QString failure(const QString &what)
{
    return QStringLiteral("The wallpaper could not be set on LXQt: %1").arg(what);
}

bool samePicture(const QString &kept, const QString &path)
{
    if (kept == path)
        return true;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(kept).canonicalFilePath() == canonical;
}

// The settings once they satisfy done, or as they are when the time is up.
LxqtWallpaperSettings settingsWhen(const QString &file,
                                   const std::function<bool(const LxqtWallpaperSettings &)> &done)
{
    const QDeadlineTimer deadline(ReadBackMs);
    LxqtWallpaperSettings settings = readLxqtWallpaperSettings(file);
    while (!done(settings) && !deadline.hasExpired()) {
        QThread::msleep(100);
        settings = readLxqtWallpaperSettings(file);
    }
    return settings;
}

// What the setter remembers between pictures, on its worker thread.
struct Memory {
    // The run of the desktop that was made to stretch the picture.
    qint64 stretchedDesktop = 0;
};

// The desktop's mode is "none": it shows no picture. A pcmanfm-qt that
// knows "zoom" on its command line takes it and keeps it. An older one (1.2,
// as in Debian 12) knows no zoom there and keeps no mode given that way: it
// saves the mode it started with whenever it saves its settings, also when
// it ends. Its windows are made to stretch the picture over the screen, once
// for each run of the desktop. The note for the user; empty when there is
// nothing new to tell.
QString coverWhereNoPicture(Memory &memory, const LxqtDesktop &desktop, const QString &file)
{
    if (memory.stretchedDesktop == desktop.pid)
        return {};
    runTool(Program, {QStringLiteral("--wallpaper-mode=") + Zoom});
    const auto zoomed = [](const LxqtWallpaperSettings &s) { return s.mode == Zoom; };
    if (zoomed(settingsWhen(file, zoomed)))
        return coverStyleNote(QStringLiteral("LXQt"), None, Zoom);

    const QString stretch = QStringLiteral("stretch");
    runTool(Program, {QStringLiteral("--wallpaper-mode=") + stretch});
    memory.stretchedDesktop = desktop.pid;
    return coverStyleNote(QStringLiteral("LXQt"), None, stretch) +
           QStringLiteral(" This version of the LXQt desktop forgets it when it ends; choose a "
                          "wallpaper mode in its Desktop Preferences to keep one.");
}

WallpaperOutcome apply(Memory &memory, const QString &picture)
{
    if (!toolInPath(Program))
        return WallpaperOutcome::failed(failure(
            QStringLiteral("pcmanfm-qt is not installed. Install the pcmanfm-qt package.")));
    // With no desktop running, pcmanfm-qt would start as one that draws
    // nothing, change nothing and end.
    const std::optional<LxqtDesktop> desktop = runningLxqtDesktop();
    if (!desktop) {
        return WallpaperOutcome::failed(
            failure(QStringLiteral("the LXQt desktop is not running: start pcmanfm-qt --desktop")));
    }
    const QString file = lxqtSettingsFile(desktop->profile);
    if (file.isEmpty()) {
        return WallpaperOutcome::failed(failure(
            QStringLiteral("the desktop runs with the profile \"%1\", which names no folder of "
                           "its own for its settings.")
                .arg(desktop->profile)));
    }

    // The desktop runs in a folder of its own, so the path is absolute; glued
    // to its option, it is one argument whatever it starts with.
    // pcmanfm-qt ignores a photo's orientation: an upright copy where it has one.
    const QString path = uprightPicture(QFileInfo(picture).absoluteFilePath());
    const ToolResult result = runTool(Program, {QStringLiteral("--set-wallpaper=") + path});
    if (!result.ok)
        return WallpaperOutcome::failed(
            failure(QStringLiteral("pcmanfm-qt said: %1").arg(result.error)));

    const auto taken = [&path](const LxqtWallpaperSettings &s) {
        return s.wallpaper && samePicture(*s.wallpaper, path);
    };
    const LxqtWallpaperSettings settings = settingsWhen(file, taken);
    if (!taken(settings)) {
        return WallpaperOutcome::failed(failure(
            QStringLiteral("the desktop did not take the picture; its settings (%1) still name %2.")
                .arg(file, settings.wallpaper.value_or(QStringLiteral("no wallpaper")))));
    }
    keepOnlyUprightCopies({path});
    WallpaperOutcome outcome = WallpaperOutcome::set();
    if (settings.mode == None)
        outcome.note = coverWhereNoPicture(memory, *desktop, file);
    return outcome;
}

} // namespace

LxqtWallpaperSetter::LxqtWallpaperSetter()
    : ThreadedWallpaperSetter([memory = std::make_shared<Memory>()](const QString &path) {
          return apply(*memory, path);
      })
{
}

QString LxqtWallpaperSetter::name() const
{
    return QStringLiteral("lxqt");
}

bool LxqtWallpaperSetter::canWork()
{
    return toolInPath(Program);
}

} // namespace vellicor::platform
