#pragma once

#include "pictures/picturestyle.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vellicor::platform {

// Pictures Vellicor lays out itself for a desktop that reads picture files
// but cannot take the style: kept in the folder of the upright copies
// (uprightcopy.h), named after the picture (its path, size and time of
// change) and how it was laid, and removed with those by
// keepOnlyUprightCopies once others are shown.

// The picture laid on a screen of each size as look says, a file per size in
// their order; empty, with the reason in *why, when it cannot be read.
QStringList styledCopies(const QString &path, const QList<QSize> &sizes, const PictureLook &look,
                         QString *why);

// The picture laid once to cover the rectangle around all places (monitors
// on one desktop), cut into a file per place, in their order; empty, with
// the reason in *why, when it cannot be read.
QStringList spanCopies(const QString &path, const QList<QRect> &places, QString *why);

} // namespace vellicor::platform
