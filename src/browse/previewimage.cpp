#include "previewimage.h"

#include <QImageReader>

namespace vellicor::browse {

QImage loadStretched(const QString &path, QSize box)
{
    QImageReader reader(path);
    reader.setAllocationLimit(PreviewAllocationLimitMiB);
    const QSize natural = reader.size();
    if (natural.isValid() && box.isValid() && !box.isEmpty()) {
        // Never decode larger than the picture itself.
        reader.setScaledSize(box.boundedTo(natural));
    }
    QImage image = reader.read();
    return image;
}

} // namespace vellicor::browse
