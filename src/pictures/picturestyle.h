#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringView>

#include <optional>

namespace vellicor::platform {

// How a picture is laid on its screen.
enum class PictureStyle {
    Fill,    // scaled to cover the screen, proportions kept, the overflow cut evenly
    Fit,     // scaled to fit inside the screen whole, proportions kept, bands beside it
    Stretch, // scaled to the screen's size, proportions lost
    Center,  // at its own size in the middle, bands around it (cut evenly when larger)
    Tile,    // at its own size, repeated from the top left corner
    Span,    // one picture across all monitors, scaled to cover them as one desktop
};

// In the order the menu shows them.
inline constexpr PictureStyle PictureStyles[] = {PictureStyle::Fill,   PictureStyle::Fit,
                                                 PictureStyle::Stretch, PictureStyle::Center,
                                                 PictureStyle::Tile,   PictureStyle::Span};

// The style and the colour of the bands that Fit and Center leave beside a
// picture that does not cover its screen.
struct PictureLook {
    PictureStyle style = PictureStyle::Fill;
    QRgb background = qRgb(0, 0, 0);

    bool operator==(const PictureLook &) const = default;
};

// The style's name as the menu shows it and the settings file stores it: "Fill".
QString styleName(PictureStyle style);
// The style of that name; nothing for a name that is none of them.
std::optional<PictureStyle> styleNamed(QStringView name);

// The picture laid on a screen of each size as look says, one image of
// exactly that size per size, in their order, turned as its EXIF
// orientation says; the picture is decoded once, through the readers and
// within the budget of the largest screen, as readCoveringEach does. Span
// is laid as Fill: its caller passes the size of all monitors together. An
// empty list, and the reason in *error, when the picture cannot be read.
QList<QImage> readStyledEach(const QString &path, const QList<QSize> &screens,
                             const PictureLook &look, QString *error);

} // namespace vellicor::platform
