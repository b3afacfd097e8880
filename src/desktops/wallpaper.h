#pragma once

#include "pictures/picturestyle.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vellicor::platform {

// Makes a picture the desktop wallpaper. The rotation neither waits on nor
// examines the result, so an implementation returns at once; the real
// backends do their work on a thread of their own and report through the
// handlers below.
class WallpaperSetter {
public:
    virtual ~WallpaperSetter() = default;
    virtual void setWallpaper(const QString &path) = 0;
    // The picture that is likely to follow, told early so that a setter that
    // can may get it ready while the countdown runs; setWallpaper still
    // decides. Returns at once; by default nothing is done.
    virtual void prefetchWallpaper([[maybe_unused]] const QString &path) {}
    // A short name of the backend ("x11", "gnome", "none"), for diagnostics.
    virtual QString name() const = 0;

    // The monitors connected now, as setWallpapers takes them: left to right,
    // then top to bottom. A desktop that holds one picture for all monitors
    // says so (perMonitor false) and why, in words for the user.
    struct Monitors {
        bool perMonitor = false;
        int count = 1;
        int primary = 0; // the primary monitor's place in that order
        QString why;     // why there cannot be a picture per monitor; empty when there can
    };
    // Asks the desktop, on the calling thread; by default one picture for all.
    virtual Monitors monitors() const;
    // A picture for each monitor, in the order monitors() gives; a list
    // shorter than the monitors is used again from its start. Returns at
    // once. By default the first picture is set on all monitors.
    virtual void setWallpapers(const QStringList &paths)
    {
        if (!paths.isEmpty())
            setWallpaper(paths.first());
    }
    // The pictures per monitor likely to follow, as prefetchWallpaper; by
    // default nothing is done.
    virtual void prefetchWallpapers([[maybe_unused]] const QStringList &paths) {}

    // Told the path of a picture that did not become the wallpaper because it
    // was refused (its decode would take more memory than the screen
    // warrants) or could not be decoded, and why, in words for the user.
    using RefusalHandler = std::function<void(const QString &path, const QString &why)>;
    // The setters that work on a thread of their own call the handlers on
    // that thread, never on the window thread: a handler must be safe to call
    // there and pass anything for the window on to the window thread itself
    // (QMetaObject::invokeMethod with a context object that lives on the
    // window thread). No handler by default.
    virtual void setRefusalHandler([[maybe_unused]] RefusalHandler handler) {}

    // Told, after each picture that was not refused, whether the desktop
    // took it: an empty text when it did; otherwise, in words for the user,
    // the desktop, what failed and what to install or do.
    using StatusHandler = std::function<void(const QString &problem)>;
    virtual void setStatusHandler([[maybe_unused]] StatusHandler handler) {}

    // Told what a setter changed on the desktop besides the picture, in words
    // for the user: a picture style that showed no picture, replaced by the
    // one chosen in Vellicor. Called from the same thread as the handlers
    // above; the user is to be told each text once. No handler by default.
    using NoteHandler = std::function<void(const QString &note)>;
    virtual void setNoteHandler([[maybe_unused]] NoteHandler handler) {}

    // How the pictures set from now on are shown: the style and the colour
    // of the bands beside them. Kept for look() by default; a setter that
    // works on a thread of its own passes it on there. The pictures on
    // screen stay as they are until they are set again.
    virtual void setLook(const PictureLook &look) { m_look = look; }
    PictureLook look() const { return m_look; }
    // Why pictures cannot be shown in style on this desktop, in words for
    // the user; empty when they can. By default only Fill can.
    virtual QString cannotShow(PictureStyle style) const;

    // A problem known before any picture is tried (the desktop was
    // recognised but its way of setting a wallpaper is missing, or no way is
    // known at all), in words for the user; empty when there is none.
    QString startProblem() const { return m_startProblem; }
    void setStartProblem(const QString &problem) { m_startProblem = problem; }

private:
    QString m_startProblem;
    PictureLook m_look;
};

// Does nothing: no way of setting the wallpaper is known on this desktop.
class NullWallpaperSetter final : public WallpaperSetter {
public:
    void setWallpaper(const QString &) override {}
    QString name() const override;
};

// The ways of setting a wallpaper, one small class each.
enum class WallpaperBackend {
    None,
    Gnome,    // GNOME, Ubuntu, Budgie, Unity, Pantheon: gsettings
    Cinnamon, // gsettings, its own schema
    Mate,     // gsettings, its own schema
    Xfce,     // xfconf
    Plasma,   // the Plasma shell's scripting call over D-Bus
    Lxqt,     // pcmanfm-qt
    Wlroots,  // swaybg on Sway and other wlroots compositors
    Hyprland, // hyprpaper through hyprctl
    X11,      // a root-window pixmap
};

// What the user and the README call a backend.
struct BackendDescription {
    WallpaperBackend backend;
    const char *name;    // for VELLICOR_DESKTOP and diagnostics: "xfce"
    const char *desktop; // for the user: "XFCE"
    const char *needs;   // what must be installed or running, for the user
};
const BackendDescription &describe(WallpaperBackend backend);

// Why a desktop holds one picture for all monitors, for the user:
// "GNOME shows one picture on all monitors." (the backend named as name() does).
QString onePictureForAll(const QString &setterName);

// The environment values that tell the running session apart.
struct SessionEnvironment {
    QString currentDesktop; // XDG_CURRENT_DESKTOP: desktop names joined by ':'
    QString desktopSession; // DESKTOP_SESSION
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display;        // DISPLAY
    QString sessionType;    // XDG_SESSION_TYPE: "x11", "wayland", "tty"
    QString forced;         // VELLICOR_DESKTOP: a backend's name

    static SessionEnvironment fromProcess();
};

struct BackendChoice {
    WallpaperBackend backend = WallpaperBackend::None;
    // Why the desktop's own way was not taken, or why none was; for the user.
    QString problem;
};

// Whether a backend can work here: its tool is in PATH, or its D-Bus name
// has an owner.
using CanWork = std::function<bool(WallpaperBackend)>;
bool canWorkHere(WallpaperBackend backend);

// The backend for a session. VELLICOR_DESKTOP, when it names a backend, is
// taken as it is. Otherwise the desktops of XDG_CURRENT_DESKTOP in their
// order (letter case aside), then DESKTOP_SESSION, then the session type
// name candidates; the first that can work wins. A plain root-window pixmap
// is the last resort on any X11 display; under Wayland there is none.
BackendChoice chooseWallpaperBackend(const SessionEnvironment &session, const CanWork &canWork);

// A setter of the given kind; never returns null.
std::unique_ptr<WallpaperSetter> createWallpaperSetter(WallpaperBackend backend);

// The setter for the running session, with its start problem; never null.
// It follows the desktops' programs as they come and go on the session bus
// (see followingwallpaper.h).
std::unique_ptr<WallpaperSetter> createWallpaperSetter();

} // namespace vellicor::platform
