#pragma once

#include <QImage>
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

// Pictures whose header claims more pixels than this are refused before
// decoding, so a small file cannot make the decoder allocate gigabytes.
inline constexpr qint64 MaxPicturePixels = qint64(1) << 27; // 134 megapixels

// The picture at exactly the screen size: scaled to cover it with its
// proportions kept, the overflow cropped evenly on both sides, and turned as
// its EXIF orientation says. A null image, and the reason in *error, when the
// file cannot be decoded or is too large.
QImage readCovering(const QString &path, QSize screen, QString *error);

} // namespace vellicor::platform
