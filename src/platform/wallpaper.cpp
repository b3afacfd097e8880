#include "wallpaper.h"

#include "gnomewallpaper.h"
#include "x11wallpaper.h"

#include <QFileInfo>
#include <QLatin1String>

namespace vellicor::platform {

namespace {

struct DesktopBackend {
    QLatin1String desktop; // as named in XDG_CURRENT_DESKTOP
    WallpaperBackend backend;
};

// Desktops that keep the wallpaper in a setting of their own.
constexpr DesktopBackend desktopBackends[] = {
    {QLatin1String("GNOME"), WallpaperBackend::Gnome},
    {QLatin1String("ubuntu"), WallpaperBackend::Gnome},
    {QLatin1String("Budgie"), WallpaperBackend::Gnome},
    {QLatin1String("Unity"), WallpaperBackend::Gnome},
    {QLatin1String("Pantheon"), WallpaperBackend::Gnome},
};

const DesktopBackend *backendOfDesktop(QStringView name)
{
    for (const DesktopBackend &entry : desktopBackends) {
        if (name.compare(entry.desktop, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

// Display managers name sessions after the desktop, sometimes with a variant
// ("gnome-xorg", "ubuntu-wayland") and, in older ones, as a path.
const DesktopBackend *backendOfSession(const QString &session)
{
    const QString name = QFileInfo(session).fileName();
    if (const DesktopBackend *entry = backendOfDesktop(name))
        return entry;
    const qsizetype dash = name.indexOf(u'-');
    return dash > 0 ? backendOfDesktop(QStringView(name).left(dash)) : nullptr;
}

QString environmentValue(const char *name) { return qEnvironmentVariable(name); }

} // namespace

QString NullWallpaperSetter::name() const { return QStringLiteral("none"); }

SessionEnvironment SessionEnvironment::fromProcess()
{
    return {environmentValue("XDG_CURRENT_DESKTOP"), environmentValue("DESKTOP_SESSION"),
            environmentValue("WAYLAND_DISPLAY"), environmentValue("DISPLAY")};
}

WallpaperBackend chooseWallpaperBackend(const SessionEnvironment &session)
{
    // The first listed desktop that has its own setting wins: "Budgie:GNOME"
    // is Budgie, which a later Budgie backend can then take over.
    const auto desktops = QStringView(session.currentDesktop).split(u':', Qt::SkipEmptyParts);
    for (QStringView desktop : desktops) {
        if (const DesktopBackend *entry = backendOfDesktop(desktop))
            return entry->backend;
    }
    if (desktops.isEmpty() && !session.desktopSession.isEmpty()) {
        if (const DesktopBackend *entry = backendOfSession(session.desktopSession))
            return entry->backend;
    }
    // Under Wayland, DISPLAY belongs to Xwayland, whose root window nobody sees.
    if (!session.waylandDisplay.isEmpty())
        return WallpaperBackend::None;
    if (!session.display.isEmpty())
        return WallpaperBackend::X11;
    return WallpaperBackend::None;
}

std::unique_ptr<WallpaperSetter> createWallpaperSetter(WallpaperBackend backend)
{
    switch (backend) {
    case WallpaperBackend::Gnome:
        return std::make_unique<GnomeWallpaperSetter>();
    case WallpaperBackend::X11:
        return std::make_unique<X11WallpaperSetter>();
    case WallpaperBackend::None:
        break;
    }
    return std::make_unique<NullWallpaperSetter>();
}

std::unique_ptr<WallpaperSetter> createWallpaperSetter()
{
    return createWallpaperSetter(chooseWallpaperBackend(SessionEnvironment::fromProcess()));
}

} // namespace vellicor::platform
