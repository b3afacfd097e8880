#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace vellicor::slideshow {

// What a slide is decoded for: the picture, the display mode and the client
// area it is shown in (logical pixels, and device pixels per logical one).
struct SlideTarget {
    QString path;
    bool stretched = false;
    QSize client;
    qreal pixelRatio = 1;

    bool operator==(const SlideTarget &) const = default;
};

// A slide ready to show: the picture decoded at the size it is shown, and
// where it goes in the client area.
struct Slide {
    SlideTarget target;
    QImage image; // null when the picture cannot be shown
    QRect place;  // logical pixels
    QString why;  // why the image is null
    // The file as it was decoded: a slide decoded ahead of its time is used
    // only while the file is unchanged.
    QDateTime modified;
    qint64 bytes = -1;
};

// Reads the picture for its target: fitted into the client area with its
// proportions kept, or stretched over it, turned as its EXIF orientation
// says. It goes through the wallpaper's readers (platform::readScaled) at
// the shown size (never more than the picture's own), so a large photograph
// is decoded no larger than the decoder needs, and what the wallpaper
// refuses is refused here: a decode beyond the budget of a few screens, a
// file that ends before its data does. Safe to call on any thread.
Slide decodeSlide(const SlideTarget &target);

// Whether the file still is as it was when the slide was decoded.
bool fileUnchanged(const Slide &slide);

} // namespace vellicor::slideshow
