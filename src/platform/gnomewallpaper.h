#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

namespace vellicor::platform {

// The wallpaper of GNOME and the desktops built on it (Ubuntu, Budgie, Unity,
// Pantheon): the picture's file URI in the org.gnome.desktop.background keys
// picture-uri and picture-uri-dark, written by the gsettings tool on a worker
// thread. The desktop itself scales and draws the picture.
class GnomeWallpaperSetter final : public WallpaperSetter {
public:
    GnomeWallpaperSetter();

    void setWallpaper(const QString &path) override;
    QString name() const override;

    // For tests and tools: blocks until the requested pictures are written
    // to the settings; false when the time ran out.
    bool waitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Whether the last applied request was stored.
    bool lastSucceeded() const;

private:
    static bool apply(const QString &path);

    LatestPictureWorker m_worker; // last member: its thread stops first
};

} // namespace vellicor::platform
