#include "followingwallpaper.h"

#include <QDBusServiceWatcher>
#include <QLoggingCategory>

#include "wallpaperworker.h"

namespace vellicor::platform {

QString desktopServiceOf(WallpaperBackend backend)
{
    switch (backend) {
    case WallpaperBackend::Plasma:
        return QStringLiteral("org.kde.plasmashell");
    case WallpaperBackend::Xfce:
        return QStringLiteral("org.xfce.xfdesktop");
    case WallpaperBackend::Lxqt:
        return QStringLiteral("org.pcmanfm.PCManFM");
    default:
        return {};
    }
}

FollowingWallpaperSetter::FollowingWallpaperSetter(Choose choose, Create create,
                                                   const QStringList &services, QDBusConnection bus)
    : m_choose(std::move(choose)), m_create(std::move(create))
{
    const BackendChoice choice = m_choose();
    m_backend = choice.backend;
    m_setter = m_create(m_backend);
    setStartProblem(choice.problem);
    if (!bus.isConnected() || services.isEmpty())
        return;
    m_watcher = std::make_unique<QDBusServiceWatcher>();
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration |
                            QDBusServiceWatcher::WatchForUnregistration);
    m_watcher->setWatchedServices(services);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, m_watcher.get(),
                     [this](const QString &service) { serviceChanged(service); });
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, m_watcher.get(),
                     [this](const QString &service) { serviceChanged(service); });
}

FollowingWallpaperSetter::~FollowingWallpaperSetter() = default;

void FollowingWallpaperSetter::setWallpaper(const QString &path)
{
    m_last = {path};
    m_each = false;
    m_setter->setWallpaper(path);
}

void FollowingWallpaperSetter::setWallpapers(const QStringList &paths)
{
    m_last = paths;
    m_each = true;
    m_setter->setWallpapers(paths);
}

void FollowingWallpaperSetter::setRefusalHandler(RefusalHandler handler)
{
    m_refusalHandler = handler;
    m_setter->setRefusalHandler(std::move(handler));
}

void FollowingWallpaperSetter::setStatusHandler(StatusHandler handler)
{
    m_statusHandler = handler;
    m_setter->setStatusHandler(std::move(handler));
}

void FollowingWallpaperSetter::setNoteHandler(NoteHandler handler)
{
    m_noteHandler = handler;
    m_setter->setNoteHandler(std::move(handler));
}

void FollowingWallpaperSetter::setLook(const PictureLook &look)
{
    WallpaperSetter::setLook(look);
    m_setter->setLook(look);
}

void FollowingWallpaperSetter::giveHandlers(WallpaperSetter &setter)
{
    setter.setLook(look());
    setter.setRefusalHandler(m_refusalHandler);
    setter.setStatusHandler(m_statusHandler);
    setter.setNoteHandler(m_noteHandler);
}

void FollowingWallpaperSetter::setAgain()
{
    if (m_last.isEmpty())
        return;
    if (m_each)
        m_setter->setWallpapers(m_last);
    else
        m_setter->setWallpaper(m_last.first());
}

void FollowingWallpaperSetter::serviceChanged(const QString &service)
{
    const BackendChoice choice = m_choose();
    if (choice.backend != m_backend) {
        qCInfo(lcWallpaper).noquote()
            << service << "came or went: the wallpaper is now set the way of"
            << describe(choice.backend).name;
        // The one before finishes what it does first, so that it never
        // draws over the new one's picture; then it tells nothing more.
        m_setter->setRefusalHandler({});
        m_setter->setStatusHandler({});
        m_setter->setNoteHandler({});
        m_setter.reset();
        m_backend = choice.backend;
        m_setter = m_create(m_backend);
        giveHandlers(*m_setter);
        setAgain();
    } else if (service == desktopServiceOf(m_backend)) {
        // The desktop's program started again, with the picture it keeps, or
        // ended: the current picture, and what becomes of it, once more.
        setAgain();
    }
}

} // namespace vellicor::platform
