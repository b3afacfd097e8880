#pragma once

#include "wallpaper.h"
#include "wallpaperworker.h"

#include <memory>
#include <variant>

namespace vellicor::platform {

// KDE Plasma 5 and 6: a desktop script run by the Plasma shell
// (org.kde.PlasmaShell.evaluateScript over the session bus) writes the
// picture's file URL into every desktop that shows a picture, then reads it
// back. Desktops with another wallpaper type (colour, slideshow, picture of
// the day) are left as they are. setWallpapers gives each screen's desktops
// a picture of their own. The picture style is the image wallpaper's own
// FillMode (written before the picture and read back), the colour beside it
// its Color (its Blur, which would hide the colour, is turned off); "Span"
// is drawn here: each screen is given its part of the picture (plasmaspan.h).
class PlasmaWallpaperSetter final : public ThreadedWallpaperSetter {
public:
    PlasmaWallpaperSetter();

    QString cannotShow(PictureStyle) const override { return {}; }

    // The image wallpaper's FillMode for a style (Qt Quick's Image fill
    // modes): Fill 2 (PreserveAspectCrop), Fit 1 (PreserveAspectFit),
    // Stretch 0, Center 6 (Pad), Tile 3; Span's parts are each laid as Fill.
    static int fillMode(PictureStyle style);

    QString name() const override;
    // Whether it can work here: the Plasma shell owns its name on the session bus.
    static bool canWork();

    // The desktop script for a picture's URL. The URL is in it only as a
    // string literal, whatever its characters. It prints, as JSON, the
    // "images" read back from the desktops it changed and the wallpaper
    // types of the "others".
    static QString script(const QString &imageUrl, const PictureLook &look = {});

    // The monitors as Qt on the window thread sees them (the shell's own
    // screens, which the script orders the same way).
    Monitors monitors() const override;

    // The desktop script for a picture per screen: the screens that hold a
    // desktop, left to right then top to bottom by the shell's
    // screenGeometry, take the URLs in turn (again from the first when there
    // are fewer); every picture desktop of a screen (one per activity) gets
    // its screen's. It prints the "images" read back with the "wanted" one
    // of each, and the "others" as script() does.
    static QString scriptEach(const QStringList &imageUrls, const PictureLook &look = {});

    // The desktop script that prints, as JSON, the "screens" that hold a
    // desktop, in the order scriptEach takes them, each with its x, y,
    // width and height.
    static QString screensScript();

private:
    static WallpaperOutcome apply(const QString &path, const PictureLook &look);
    static WallpaperOutcome applySpan(const QString &path, const PictureLook &look);
    static EachOutcome applyEach(const QStringList &paths, const PictureLook &look);
    static WallpaperOutcome run(const QString &script, const QString &url, int fillMode);
    // The shell's answer to a script, or what kept it from answering.
    static std::variant<QString, WallpaperOutcome> evaluate(const QString &script);
};

} // namespace vellicor::platform
