#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vellicor::platform {

// The size of the picture as it is shown, turned as its EXIF orientation
// says; invalid, and the reason in *error, when its header does not tell it.
QSize shownSize(const QString &path, QString *error);

// The whole picture at exactly size (in the shown orientation; keeping its
// proportions is the caller's choice), through the readers the wallpaper
// uses: libjpeg-turbo for a JPEG at the smallest scale M/8 that is not below
// size, libpng for an opaque 16-bit PNG, Qt's reader for the rest. Refused
// as the wallpaper refuses a picture, with a null image and the reason in
// *error: when it cannot be decoded, when its file ends before its data
// does, or when its decode would take more than budget bytes.
QImage readScaled(const QString &path, QSize size, qint64 budget, QString *error);

} // namespace vellicor::platform
