#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>

namespace vellicor::platform {

// Sway and other wlroots compositors.
//
// Where Sway's IPC socket can be reached, Sway is told "output * bg
// <picture> <mode> <colour>" and runs the swaybg that draws it, over the background its
// configuration names (see swaywallpaper.h).
//
// Elsewhere swaybg draws the picture on every output for as long as it
// runs. Each picture gets a swaybg of its own, in a session of its own, so
// that the wallpaper stays when Vellicor ends, like an X11 root pixmap. The
// one before is ended once the new one has drawn, so the desktop never shows
// empty in between; swaybg has no way to say it has drawn, so drawn means:
// it has read the picture and sleeps with its processor time standing still.
//
// The swaybg Vellicor started last is remembered, with its start time, in
// memory and in $XDG_RUNTIME_DIR/vellicor-swaybg.pid, so that a Vellicor
// started again ends the one left behind. A process is ended only while it
// still is that swaybg: never another one that took its number.
//
// A picture per monitor is set through Sway's IPC only ("output NAME bg
// <picture> <mode> <colour>" for each output, left to right); where swaybg alone draws,
// there is one picture for all outputs. Sway has no primary output: the
// leftmost counts as the primary one.
//
// swaybg draws each style but Span in a mode of its own, with the colour
// beside the picture. Span is drawn by Vellicor: the picture laid over the
// rectangle around all outputs, as Sway's IPC places them, and cut into a
// copy per output, which swaybg fills it with. Without Sway's IPC the
// outputs' places are unknown, and Span is not offered.
class WlrootsWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    WlrootsWallpaperSetter();

    QString name() const override;
    Monitors monitors() const override;
    QString cannotShow(PictureStyle style) const override;
    // Whether it can work here: Sway's IPC socket, or swaybg in PATH and a
    // Wayland display.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
    static EachOutcome applyEach(const QStringList &paths, const PictureLook &look);

};

} // namespace vellicor::platform
