#pragma once

#include <QString>
#include <memory>

namespace vellicor::platform {

// Makes a picture the desktop wallpaper. The rotation neither waits on nor
// examines the result, so an implementation reports nothing.
class WallpaperSetter {
public:
    virtual ~WallpaperSetter() = default;
    virtual void setWallpaper(const QString &path) = 0;
    // A short name of the backend ("x11", "gnome", "none"), for diagnostics.
    virtual QString name() const = 0;
};

// Does nothing: the desktop could not be recognised.
class NullWallpaperSetter final : public WallpaperSetter {
public:
    void setWallpaper(const QString &) override {}
    QString name() const override;
};

// Picks the backend for the running session from XDG_CURRENT_DESKTOP,
// DESKTOP_SESSION, WAYLAND_DISPLAY and DISPLAY; never returns null.
std::unique_ptr<WallpaperSetter> createWallpaperSetter();

} // namespace vellicor::platform
