#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>

namespace vellicor::platform {

// Hyprland: hyprpaper, told through hyprctl. hyprpaper up to 0.7 takes
// "preload", "wallpaper ,<path>" (an empty monitor stands for every monitor
// without a wallpaper of its own), "unload" and "listactive", and answers
// "ok"; the picture is read back from listactive. hyprpaper 0.8 and later
// take only "wallpaper", and confirm it themselves.
//
// Names hyprpaper would read otherwise are refused rather than sent: a comma
// (some versions cut the path at a second comma, taking the rest for a
// rotation or a fit mode), a line break, trailing blanks (trimmed), and for
// the older versions '#' (a comment in their settings language) and "{{" (an
// expression). Neither are names holding "/--batch" or "/instances": hyprctl
// looks for those words anywhere in its joined arguments and would run them
// as its own commands.
//
// A picture per monitor goes as "wallpaper NAME,<path>" for each monitor
// that "hyprctl monitors -j" lists, left to right, then top to bottom.
// Hyprland has no primary monitor: the leftmost counts as the primary one.
//
// hyprpaper covers a monitor with the picture (Fill), and takes "contain:"
// (Fit, in its own black bands: it has no colour) and "tile:" before the
// path. Stretch, Center and Span are drawn by Vellicor: a copy of the picture
// laid out for each monitor "hyprctl monitors -j" lists, or cut from it laid
// across all of them, which hyprpaper then covers the monitor with.
class HyprlandWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    HyprlandWallpaperSetter();

    QString name() const override;
    Monitors monitors() const override;
    QString cannotShow(PictureStyle style) const override;
    // Whether it can work here: hyprctl in PATH inside a Hyprland session.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
    static EachOutcome applyEach(const QStringList &paths, const PictureLook &look);

};

} // namespace vellicor::platform
