#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>

namespace vellicor::platform {

struct X11PreparedPicture;

// The wallpaper of plain X11 window managers, set the way the classic root
// window setters do: the picture, scaled to cover each monitor that RandR
// tells of (or the whole screen), is drawn at the monitor's place in a pixmap
// of the screen's size, black between monitors. The pixmap becomes the root
// window's background and is published in the _XROOTPMAP_ID and
// ESETROOT_PMAP_ID properties, so that compositors and pseudo-transparent
// programs find it. The pixmap is kept
// after this program disconnects; the previous one published the same way is
// freed. Decoding, scaling and drawing happen on a worker thread, and the
// picture told by prefetchWallpaper is decoded there ahead of its change,
// which then only sends it, unless the file or the monitors changed.
// setWallpapers draws a picture of its own on each monitor, each laid on
// its monitor in the style asked for; prefetchWallpapers decodes such a set ahead, holding one
// picture scaled to each monitor, in place of a single picture.
class X11WallpaperSetter final : public ThreadedWallpaperSetter {
public:
    X11WallpaperSetter();

    QString name() const override;
    Monitors monitors() const override;
    // Every style is drawn here; "Span" covers the rectangle around all
    // monitors with one picture, each monitor showing its part.
    void setLook(const PictureLook &look) override;
    QString cannotShow(PictureStyle) const override { return {}; }

private:
    explicit X11WallpaperSetter(std::shared_ptr<X11PreparedPicture> prepared);
    std::shared_ptr<X11PreparedPicture> m_prepared;
    static WallpaperOutcome apply(const QString &path, X11PreparedPicture &prepared);
    static void prepare(const QString &path, X11PreparedPicture &prepared);
    static EachOutcome applyEach(const QStringList &paths, X11PreparedPicture &prepared);
    static void prepareEach(const QStringList &paths, X11PreparedPicture &prepared);
};

} // namespace vellicor::platform
