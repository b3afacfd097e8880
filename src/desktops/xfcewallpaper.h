#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>

namespace vellicor::platform {

// XFCE: xfdesktop draws the picture named by the last-image properties of
// the xfce4-desktop xfconf channel, one per monitor and workspace:
// /backdrop/screen0/monitor<NAME>/workspace<N>/last-image. Every last-image
// under /backdrop that does not hold the picture yet is set, one after
// another. Where there is none yet (xfdesktop has never stored one), one is
// made for each monitor and workspace, named as xfdesktop names them. Each
// of those workspaces gets the image-style of the picture style chosen (see
// xfcestyle.h), and the user is told once where it drew no picture (None). The
// properties are written to the xfconf service (xfconfd, started by D-Bus on
// demand) over the session bus, so that no command line ever carries the
// path, and read back. Where the xfdesktop of this session runs, a picture
// is written once it shows on every monitor what its settings name and
// loads nothing, and counts as set once it shows the new one so (see
// xfdesktopscreen.h); where none runs, the picture is written at once and
// the user is told that nothing shows it.
// setWallpapers gives each monitor its own picture: the last-image of each of
// its workspaces, matched by the monitor's name; a monitor without one gets
// one per workspace. Properties of monitors not connected now stay as they are.
class XfceWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    XfceWallpaperSetter();

    QString name() const override;
    Monitors monitors() const override;
    // Whether it can work here: the xfconf service runs on the session bus or
    // can be started there.
    static bool canWork();

    // Every style is xfdesktop's own image-style; Fit's and Center's bands
    // take the colour.
    QString cannotShow(PictureStyle) const override { return {}; }

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
    static EachOutcome applyEach(const QStringList &paths, const PictureLook &look);

};

} // namespace vellicor::platform
