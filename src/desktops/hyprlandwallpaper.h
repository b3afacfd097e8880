#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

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
class HyprlandWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    HyprlandWallpaperSetter();

    QString name() const override;
    Monitors monitors() const override;
    // Whether it can work here: hyprctl in PATH inside a Hyprland session.
    static bool canWork();

private:
    static WallpaperOutcome apply(const QString &path);
    static EachOutcome applyEach(const QStringList &paths);
};

} // namespace vellicor::platform
