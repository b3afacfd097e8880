/*
 * Picks the way of setting the wallpaper that fits the running session and builds the matching
 * setter. Two tables map backend names and desktop or session names to a WallpaperBackend.
 * chooseWallpaperBackend tries VELLICOR_DESKTOP first, then XDG_CURRENT_DESKTOP, DESKTOP_SESSION
 * and a Wayland fallback, asks a CanWork function about each, and keeps the first problem it meets
 * as text for the user. createWallpaperSetter turns a backend into a setter; its session form
 * hands the choice and the construction, as functions, to a FollowingWallpaperSetter. The default
 * WallpaperSetter messages also draw on these tables.
 */
#include "wallpaper.h"

#include "cinnamonwallpaper.h"
#include "followingwallpaper.h"
#include "gnomewallpaper.h"
#include "hyprlandwallpaper.h"
#include "lxqtwallpaper.h"
#include "matewallpaper.h"
#include "plasmawallpaper.h"
#include "wlrootswallpaper.h"
#include "x11wallpaper.h"
#include "xfcewallpaper.h"

#include <QFileInfo>
#include <QLatin1String>
#include <QList>
#include <optional>

namespace vellicor::platform {

namespace {

using B = WallpaperBackend;

// None must stay first: describe falls back to the first entry for a backend missing from the
// table, and knownNames lists the names in this order.
constexpr BackendDescription descriptions[] = {
    {B::None, "none", "this desktop", ""},
    {B::Gnome, "gnome", "GNOME", "the gsettings tool (package libglib2.0-bin)"},
    {B::Cinnamon, "cinnamon", "Cinnamon",
     "the gsettings tool (package libglib2.0-bin) and the Cinnamon settings schemas "
     "(package cinnamon-desktop-data)"},
    {B::Mate, "mate", "MATE",
     "the gsettings tool (package libglib2.0-bin) and the MATE settings schemas "
     "(package mate-desktop-common)"},
    {B::Xfce, "xfce", "XFCE", "the xfconf settings service (package xfconf)"},
    {B::Plasma, "plasma", "KDE Plasma", "a running Plasma shell (plasmashell)"},
    {B::Lxqt, "lxqt", "LXQt", "the desktop program pcmanfm-qt (package pcmanfm-qt)"},
    {B::Wlroots, "wlroots", "Sway",
     "Sway's IPC socket (SWAYSOCK) or, on other wlroots compositors, the swaybg program "
     "(package swaybg)"},
    {B::Hyprland, "hyprland", "Hyprland", "hyprctl and a running hyprpaper (package hyprpaper)"},
    {B::X11, "x11", "X11", "an X11 display"},
};

// One entry of the alias table; several names may lead to the same backend.
struct Alias {
    QLatin1String name; // as XDG_CURRENT_DESKTOP, DESKTOP_SESSION or VELLICOR_DESKTOP say it
    B backend;
};

// Desktop names of XDG_CURRENT_DESKTOP and the session names of display
// managers, matched without regard to letter case.
constexpr Alias aliases[] = {
    {QLatin1String("GNOME"), B::Gnome},          {QLatin1String("ubuntu"), B::Gnome},
    {QLatin1String("Budgie"), B::Gnome},         {QLatin1String("Unity"), B::Gnome},
    {QLatin1String("Pantheon"), B::Gnome},       {QLatin1String("GNOME-Classic"), B::Gnome},
    {QLatin1String("X-Cinnamon"), B::Cinnamon}, {QLatin1String("Cinnamon"), B::Cinnamon},
    {QLatin1String("cinnamon2d"), B::Cinnamon},  {QLatin1String("MATE"), B::Mate},
    {QLatin1String("XFCE"), B::Xfce},            {QLatin1String("xubuntu"), B::Xfce},
    {QLatin1String("KDE"), B::Plasma},           {QLatin1String("plasma"), B::Plasma},
    {QLatin1String("plasmawayland"), B::Plasma}, {QLatin1String("plasmax11"), B::Plasma},
    {QLatin1String("LXQt"), B::Lxqt},            {QLatin1String("sway"), B::Wlroots},
    {QLatin1String("river"), B::Wlroots},        {QLatin1String("wayfire"), B::Wlroots},
    {QLatin1String("labwc"), B::Wlroots},        {QLatin1String("Hyprland"), B::Hyprland},
};

// Whole-name match ignoring case, with the first alias that matches winning; there is no prefix
// matching here, which is why backendOfSession tries the part before a dash itself.
std::optional<B> backendOfDesktop(QStringView name)
{
    for (const Alias &alias : aliases) {
        if (name.compare(alias.name, Qt::CaseInsensitive) == 0)
            return alias.backend;
    }
    return std::nullopt;
}

// Display managers name sessions after the desktop, sometimes with a variant
// ("gnome-xorg", "ubuntu-wayland") and, in older ones, as a path.
std::optional<B> backendOfSession(const QString &session)
{
    // Example: "/usr/share/xsessions/ubuntu-wayland" becomes "ubuntu-wayland", which no alias
    // matches whole; the part before the dash, "ubuntu", gives Gnome. "GNOME-Classic" already
    // matches whole, and a name starting with a dash gets no second try.
    const QString name = QFileInfo(session).fileName();
    if (const auto backend = backendOfDesktop(name))
        return backend;
    const qsizetype dash = name.indexOf(u'-');
    return dash > 0 ? backendOfDesktop(QStringView(name).left(dash)) : std::nullopt;
}

// Backend names come before desktop aliases, so VELLICOR_DESKTOP accepts "x11" or "wlroots" as
// well as desktop names such as "KDE" or "sway".
std::optional<B> backendNamed(const QString &name)
{
    for (const BackendDescription &d : descriptions) {
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.backend;
    }
    return backendOfDesktop(name);
}

QString cannotWork(B backend)
{
    const BackendDescription &d = describe(backend);
    return QStringLiteral("Vellicor cannot set the wallpaper on %1: it needs %2. Install it, "
                          "or name another way in VELLICOR_DESKTOP.")
        .arg(QLatin1String(d.desktop), QLatin1String(d.needs));
}

QString knownNames()
{
    QStringList names;
    for (const BackendDescription &d : descriptions)
        names.append(QLatin1String(d.name));
    return names.join(QStringLiteral(", "));
}

} // namespace

// "none" matches None's entry, so the default messages for this setter speak of "this desktop".
QString NullWallpaperSetter::name() const { return QStringLiteral("none"); }

// The default is perMonitor false on one monitor, with why naming the desktop through the setter's
// name().
WallpaperSetter::Monitors WallpaperSetter::monitors() const
{
    Monitors m;
    m.why = onePictureForAll(name());
    return m;
}

// Fill always works; for any other style the desktop is named by matching name() against backend
// names and aliases, and an unknown name or "none" gives "This desktop".
QString WallpaperSetter::cannotShow(PictureStyle style) const
{
    if (style == PictureStyle::Fill)
        return {};
    const std::optional<B> backend = backendNamed(name());
    const QString desktop = backend && *backend != B::None
                                ? QLatin1String(describe(*backend).desktop)
                                : QStringLiteral("This desktop");
    return QStringLiteral("%1 cannot show pictures as \"%2\" from Vellicor.")
        .arg(desktop, styleName(style));
}

// Example: "gnome" gives "GNOME shows one picture on all monitors."; an unknown name gives the
// sentence that begins "This desktop".
QString onePictureForAll(const QString &setterName)
{
    const std::optional<B> backend = backendNamed(setterName);
    if (!backend || *backend == B::None)
        return QStringLiteral("This desktop shows one picture on all monitors.");
    return QStringLiteral("%1 shows one picture on all monitors.")
        .arg(QLatin1String(describe(*backend).desktop));
}

// For a value missing from the table it returns None's entry, so the caller always gets a
// reference to a static entry.
const BackendDescription &describe(WallpaperBackend backend)
{
    for (const BackendDescription &d : descriptions) {
        if (d.backend == backend)
            return d;
    }
    return descriptions[0];
}

SessionEnvironment SessionEnvironment::fromProcess()
{
    return {qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("DESKTOP_SESSION"),
            qEnvironmentVariable("WAYLAND_DISPLAY"),     qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("XDG_SESSION_TYPE"),    qEnvironmentVariable("VELLICOR_DESKTOP")};
}

// Each desktop backend asks its own setter class; X11 is taken as working without a check, and
// None never works.
bool canWorkHere(WallpaperBackend backend)
{
    switch (backend) {
    case B::Gnome:
        return GnomeWallpaperSetter::canWork();
    case B::Cinnamon:
        return CinnamonWallpaperSetter::canWork();
    case B::Mate:
        return MateWallpaperSetter::canWork();
    case B::Xfce:
        return XfceWallpaperSetter::canWork();
    case B::Plasma:
        return PlasmaWallpaperSetter::canWork();
    case B::Lxqt:
        return LxqtWallpaperSetter::canWork();
    case B::Wlroots:
        return WlrootsWallpaperSetter::canWork();
    case B::Hyprland:
        return HyprlandWallpaperSetter::canWork();
    case B::X11:
        return true;
    case B::None:
        break;
    }
    return false;
}

BackendChoice chooseWallpaperBackend(const SessionEnvironment &session, const CanWork &canWork)
{
    QString problem;
    // A known forced name is returned at once even when it cannot work, with a problem telling
    // what it needs (none for None). An unknown name only sets the problem, and detection goes on,
    // so that problem is the one reported even when a detected backend works.
    if (!session.forced.isEmpty()) {
        // Asked for by name: taken as it is, and told when it cannot work.
        if (const auto backend = backendNamed(session.forced.trimmed()))
            return {*backend, canWork(*backend) || *backend == B::None ? QString() : cannotWork(*backend)};
        problem = QStringLiteral("VELLICOR_DESKTOP names no way of setting the wallpaper that "
                                 "Vellicor knows (\"%1\"); it knows %2.")
                      .arg(session.forced, knownNames());
    }

    // Either a Wayland socket or the session type counts as a Wayland session.
    const bool wayland = !session.waylandDisplay.isEmpty() ||
                         session.sessionType.compare(u"wayland", Qt::CaseInsensitive) == 0;
    QList<B> candidates;
    // Example: "ubuntu:GNOME" gives Gnome twice; duplicates are kept, so canWork is asked once for
    // each.
    for (QStringView desktop : QStringView(session.currentDesktop).split(u':', Qt::SkipEmptyParts)) {
        if (const auto backend = backendOfDesktop(desktop.trimmed()))
            candidates.append(*backend);
    }
    if (const auto backend = backendOfSession(session.desktopSession))
        candidates.append(*backend);
    // Without a desktop's own setting, a Wayland session may still be a
    // wlroots compositor that swaybg serves.
    if (wayland)
        candidates.append(B::Wlroots);

    // The first candidate that works wins. problem keeps only the first failure, so a fallback
    // still reports why the desktop's own way failed: a KDE Wayland session without plasmashell
    // where swaybg works gets Wlroots, with Plasma's text.
    for (B backend : candidates) {
        if (canWork(backend))
            return {backend, problem};
        if (problem.isEmpty())
            problem = cannotWork(backend);
    }
    // Under Wayland, DISPLAY belongs to Xwayland, whose root window nobody sees.
    if (!wayland && !session.display.isEmpty())
        return {B::X11, problem};
    // Reached with an empty problem only when nothing was forced or recognised at all.
    if (problem.isEmpty()) {
        problem = QStringLiteral("Vellicor does not know how to set the wallpaper on this desktop "
                                 "(XDG_CURRENT_DESKTOP is \"%1\"). Name a way in the "
                                 "VELLICOR_DESKTOP environment variable: %2.")
                      .arg(session.currentDesktop, knownNames());
    }
    return {B::None, problem};
}

std::unique_ptr<WallpaperSetter> createWallpaperSetter(WallpaperBackend backend)
{
    // None, or any value not listed, gives a NullWallpaperSetter, so the result is never null.
    switch (backend) {
    case B::Gnome:
        return std::make_unique<GnomeWallpaperSetter>();
    case B::Cinnamon:
        return std::make_unique<CinnamonWallpaperSetter>();
    case B::Mate:
        return std::make_unique<MateWallpaperSetter>();
    case B::Xfce:
        return std::make_unique<XfceWallpaperSetter>();
    case B::Plasma:
        return std::make_unique<PlasmaWallpaperSetter>();
    case B::Lxqt:
        return std::make_unique<LxqtWallpaperSetter>();
    case B::Wlroots:
        return std::make_unique<WlrootsWallpaperSetter>();
    case B::Hyprland:
        return std::make_unique<HyprlandWallpaperSetter>();
    case B::X11:
        return std::make_unique<X11WallpaperSetter>();
    case B::None:
        break;
    }
    return std::make_unique<NullWallpaperSetter>();
}

std::unique_ptr<WallpaperSetter> createWallpaperSetter()
{
    // The environment is read once, and the lambda holds its own copy, so every later choice works
    // from this snapshot.
    const SessionEnvironment session = SessionEnvironment::fromProcess();
    // Besides the two functions, the setter gets the names desktopServiceOf gives for Plasma, XFCE
    // and LXQt.
    return std::make_unique<FollowingWallpaperSetter>(
        [session] { return chooseWallpaperBackend(session, &canWorkHere); },
        [](WallpaperBackend backend) { return createWallpaperSetter(backend); },
        QStringList{desktopServiceOf(B::Plasma), desktopServiceOf(B::Xfce),
                    desktopServiceOf(B::Lxqt)});
}

} // namespace vellicor::platform
