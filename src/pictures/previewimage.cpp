#include "previewimage.h"

#include "scaledimage.h"

namespace vellicor::browse {

QImage loadStretched(const QString &path, QSize box, QString *why)
{
    // The reader of the slide show and the wallpaper: turned as the EXIF
    // orientation says, held to the budget before decoding, a file still
    // being written or cut short refused, and a JPEG decoded by libjpeg at
    // the smallest scale M/8 that still fills the box.
    const QSize natural = platform::shownSize(path, why);
    if (!natural.isValid())
        return {};
    // Never larger than the picture itself.
    const QSize target = box.isValid() && !box.isEmpty() ? box.boundedTo(natural) : natural;
    return platform::readScaled(path, target, PreviewBudgetBytes, why);
}

} // namespace vellicor::browse
