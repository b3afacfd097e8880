#pragma once

#include "wallpaper.h"

#include <QDBusConnection>
#include <QStringList>

#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace vellicor::platform {

// The name on the session bus of the program that draws a desktop's
// wallpaper, where it has one: "org.kde.plasmashell" for Plasma,
// "org.xfce.xfdesktop" for XFCE, "org.pcmanfm.PCManFM" for LXQt; empty for
// the others.
QString desktopServiceOf(WallpaperBackend backend);

// Follows the desktops' own programs as they appear on the session bus and
// go: each time, the way of setting the wallpaper is chosen again, and the
// pictures asked for last are set again, the new way, so that a Plasma shell
// that starts after Vellicor (or is started again) shows the current picture
// at once, and a desktop that went away is told. Everything else is the
// chosen setter's. Lives on the window thread, whose event loop brings the
// bus's news.
class FollowingWallpaperSetter final : public WallpaperSetter {
public:
    using Choose = std::function<BackendChoice()>;
    using Create = std::function<std::unique_ptr<WallpaperSetter>(WallpaperBackend)>;
    // Chooses and creates the first setter at once; its problem is the start
    // problem.
    FollowingWallpaperSetter(Choose choose, Create create, const QStringList &services,
                             QDBusConnection bus = QDBusConnection::sessionBus());
    ~FollowingWallpaperSetter() override;

    void setWallpaper(const QString &path) override;
    void prefetchWallpaper(const QString &path) override { m_setter->prefetchWallpaper(path); }
    QString name() const override { return m_setter->name(); }
    Monitors monitors() const override { return m_setter->monitors(); }
    void setWallpapers(const QStringList &paths) override;
    void prefetchWallpapers(const QStringList &paths) override
    {
        m_setter->prefetchWallpapers(paths);
    }
    void setRefusalHandler(RefusalHandler handler) override;
    void setStatusHandler(StatusHandler handler) override;
    void setNoteHandler(NoteHandler handler) override;
    void setLook(const PictureLook &look) override;
    QString cannotShow(PictureStyle style) const override { return m_setter->cannotShow(style); }

    // The setter in use now, for tests.
    WallpaperSetter &current() { return *m_setter; }

private:
    void serviceChanged(const QString &service);
    void giveHandlers(WallpaperSetter &setter);
    void setAgain();

    Choose m_choose;
    Create m_create;
    WallpaperBackend m_backend = WallpaperBackend::None;
    std::unique_ptr<WallpaperSetter> m_setter;
    RefusalHandler m_refusalHandler;
    StatusHandler m_statusHandler;
    NoteHandler m_noteHandler;
    // The pictures asked for last; each: a picture per monitor.
    QStringList m_last;
    bool m_each = false;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

} // namespace vellicor::platform
