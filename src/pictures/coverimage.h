#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace vellicor::platform {

// How to read a picture that is to cover a screen: which part of it to decode
// and at what size. A JPEG decoder scales by 1/2, 1/4 or 1/8 almost for free
// while it decodes; the plan takes the smallest of these that still covers
// the screen, leaving only a small final scaling step.
struct CoverPlan {
    QRect clip;        // in picture pixels; edges on multiples of the denominator
    QSize decodedSize; // clip size divided by the denominator
    int denominator = 1;
};

// The plan for a picture and a screen, both non-empty. With decoderScales
// false the denominator is 1.
CoverPlan planCover(QSize picture, QSize screen, bool decoderScales);

// The plan for one decode that serves several screens: the clip holds the
// part each of them shows, and it is decoded no smaller than any of them.
CoverPlan planCover(QSize picture, const QList<QSize> &screens, bool decoderScales);

// The most memory the decode of a wallpaper for a screen may take: four
// screens' worth of 32-bit pixels, and never less than 128 MiB (32 million
// pixels, a large photograph in any format). A JPEG picture is scaled down by
// its decoder while decoding, so it may be far larger; a picture whose header
// promises more (a decompression bomb) is refused before decoding.
qint64 coverBudgetBytes(QSize screen);

// The picture at exactly the screen size: scaled to cover it with its
// proportions kept, the overflow cropped evenly on both sides, and turned as
// its EXIF orientation says. A null image, and the reason in *error, when the
// file cannot be decoded or its decode would exceed coverBudgetBytes(screen).
QImage readCovering(const QString &path, QSize screen, QString *error);

// The picture decoded once and made to cover each of the screen sizes as
// readCovering does: one image per size, in their order. The decode budget is
// that of the largest size. An empty list, and the reason in *error, when the
// picture cannot be read.
QList<QImage> readCoveringEach(const QString &path, const QList<QSize> &screens,
                               QString *error);

} // namespace vellicor::platform
