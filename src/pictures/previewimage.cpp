#include "previewimage.h"

#include "scaledimage.h"

#include <QFileInfo>
#include <QImageReader>

namespace vellicor::browse {

QImage loadStretched(const QString &path, QSize box, QString *why)
{
    // The reader of the slide show and the wallpaper: turned as the EXIF
    // orientation says, held to the budget before decoding, a file still
    // being written or cut short refused, and a JPEG decoded by libjpeg at
    // the smallest scale M/8 that still fills the box.
    if (!QFileInfo(path).isFile()) {
        // A named pipe (or a device) gives its bytes once: one reader takes
        // them, where a look at the size first would leave the decode
        // waiting for a writer for good.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(int(PreviewBudgetBytes >> 20));
        QImage image = reader.read();
        if (image.isNull()) {
            if (why)
                *why = reader.errorString();
            return {};
        }
        const QSize target = box.isValid() && !box.isEmpty() ? box.boundedTo(image.size())
                                                              : image.size();
        return image.size() == target
                   ? image
                   : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QSize natural = platform::shownSize(path, why);
    if (!natural.isValid())
        return {};
    // Never larger than the picture itself.
    const QSize target = box.isValid() && !box.isEmpty() ? box.boundedTo(natural) : natural;
    return platform::readScaled(path, target, PreviewBudgetBytes, why);
}

} // namespace vellicor::browse
