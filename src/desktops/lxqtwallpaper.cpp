#include "lxqtwallpaper.h"

#include "lxqtdesktop.h"
#include "preparedcopy.h"
#include "toolrun.h"
#include "uprightcopy.h"
#include "x11monitors.h"
#include "x11screen.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>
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

// What the setter remembers between pictures, on its worker thread, about
// one run of the desktop.
struct Memory {
    qint64 desktop = 0;
    // Whether it keeps a mode given on its command line in its settings,
    // where it can be read back; unknown until a mode was given that differs.
    std::optional<bool> keepsModes;
    bool toldNone = false; // the note about the mode "none"
};

// The desktop's mode for a style; Span is not offered (cannotShow).
QString modeFor(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fit:
        return QStringLiteral("fit");
    case PictureStyle::Stretch:
        return QStringLiteral("stretch");
    case PictureStyle::Center:
        return QStringLiteral("center");
    case PictureStyle::Tile:
        return QStringLiteral("tile");
    case PictureStyle::Fill:
    case PictureStyle::Span:
        break;
    }
    return Zoom;
}

// The size of the X screen's primary monitor, where the desktop is on X11.
std::optional<QSize> primaryMonitorSize()
{
    int number = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &number);
    const auto closing = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_screen_t *screen = xcb_connection_has_error(c) ? nullptr : x11::screenOf(c, number);
    if (!screen)
        return std::nullopt;
    QRect primary;
    const QList<QRect> monitors = x11::monitorsOf(c, screen, &primary);
    if (!primary.isEmpty())
        return primary.size();
    if (!monitors.isEmpty())
        return monitors.first().size();
    return std::nullopt;
}

// Gives the desktop the picture, and waits until its settings name it.
WallpaperOutcome give(const QString &path, const QString &file)
{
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
    return WallpaperOutcome::set();
}

// Tells the desktop the mode and, where it keeps modes, waits until its
// settings name it. Learns whether it keeps them from a mode that differs
// from the one it holds.
WallpaperOutcome giveMode(Memory &memory, const QString &mode, const QString &held,
                          const QString &file)
{
    const ToolResult result = runTool(Program, {QStringLiteral("--wallpaper-mode=") + mode});
    if (!result.ok)
        return WallpaperOutcome::failed(
            failure(QStringLiteral("pcmanfm-qt said: %1").arg(result.error)));
    if (memory.keepsModes == false || (!memory.keepsModes && mode == held))
        return WallpaperOutcome::set();
    const auto kept = [&mode](const LxqtWallpaperSettings &s) { return s.mode == mode; };
    const LxqtWallpaperSettings settings = settingsWhen(file, kept);
    if (kept(settings)) {
        memory.keepsModes = true;
        return WallpaperOutcome::set();
    }
    if (!memory.keepsModes) {
        // An older desktop (1.2, as in Debian 12): it shows the mode, but
        // keeps the one it started with, and knows no "zoom" there.
        memory.keepsModes = false;
        return WallpaperOutcome::set();
    }
    return WallpaperOutcome::failed(failure(
        QStringLiteral("the desktop did not take the picture style \"%1\"; its settings (%2) "
                       "still name \"%3\".")
            .arg(mode, file, settings.mode)));
}

WallpaperOutcome apply(Memory &memory, const QString &picture, const PictureLook &look,
                       bool again = false)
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
    if (memory.desktop != desktop->pid)
        memory = Memory{desktop->pid, std::nullopt, false};

    // The desktop runs in a folder of its own, so the path is absolute; glued
    // to its option, it is one argument whatever it starts with.
    const QString absolute = QFileInfo(picture).absoluteFilePath();
    if (!again)
        dropUnshownUprightCopies();
    QString mode = modeFor(look.style);
    QString path;
    // An older desktop cannot be told to cover the screen: it is given the
    // picture already cut to the screen's shape, to stretch.
    const std::optional<QSize> screen =
        mode == Zoom && memory.keepsModes == false ? primaryMonitorSize() : std::nullopt;
    if (screen) {
        QString why;
        const QStringList copies = styledCopies(absolute, {*screen}, {PictureStyle::Fill, 0}, &why);
        if (copies.isEmpty())
            return WallpaperOutcome::refused(why);
        path = copies.first();
        mode = QStringLiteral("stretch");
    } else {
        // pcmanfm-qt ignores a photo's orientation: an upright copy where it has one.
        path = uprightPicture(absolute);
    }

    const QString held = readLxqtWallpaperSettings(file).mode;
    WallpaperOutcome outcome = give(path, file);
    if (outcome.kind != WallpaperOutcome::Kind::Set)
        return outcome;
    outcome = giveMode(memory, mode, held, file);
    if (outcome.kind != WallpaperOutcome::Kind::Set)
        return outcome;
    if (!again && mode == Zoom && memory.keepsModes == false && held != Zoom)
        return apply(memory, picture, look, true); // learnt just now: cut to the screen's shape
    keepOnlyUprightCopies({path});
    if (held == None && !memory.toldNone) {
        memory.toldNone = true;
        outcome.note = coverStyleNote(QStringLiteral("LXQt"), None, modeFor(look.style));
    }
    return outcome;
}

} // namespace

LxqtWallpaperSetter::LxqtWallpaperSetter()
    : ThreadedWallpaperSetter(ApplyLooking(
          [memory = std::make_shared<Memory>()](const QString &path, const PictureLook &look) {
              return apply(*memory, path, look);
          }))
{
}

QString LxqtWallpaperSetter::cannotShow(PictureStyle style) const
{
    if (style == PictureStyle::Span)
        return QStringLiteral("The LXQt desktop shows the same picture on every screen, so it "
                              "cannot lay one picture across them.");
    return {};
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
