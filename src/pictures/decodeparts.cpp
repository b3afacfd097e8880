/*
 * Gives the wallpaper and slide-show readers shared help: images that keep their decode buffer
 * alive, a raised cap on Qt's decode memory, and the reasons for refusing a picture.
 */
#include "decodeparts.h"

#include "picturedata.h"
#include "hugebuffer.h"

#include <QImageReader>

namespace vellicor::platform {

QImage owningBuffer(const QImage &view, const std::shared_ptr<HugeBuffer> &buffer)
{
    if (view.isNull() || view.constBits() == nullptr)
        return view;
    // This heap copy of the shared pointer is freed by the cleanup function when the last image
    // sharing these pixels goes, and only then is the buffer released.
    auto *keep = new std::shared_ptr<HugeBuffer>(buffer);
    return QImage(
        const_cast<uchar *>(view.constBits()), view.width(), view.height(), view.bytesPerLine(),
        view.format(), [](void *info) { delete static_cast<std::shared_ptr<HugeBuffer> *>(info); },
        keep);
}

void allowQtDecodes(qint64 budget)
{
    // Rounds up to whole MiB, so a budget one byte over 128 MiB becomes 129.
    const int budgetMiB = int((budget + (1 << 20) - 1) >> 20);
    const int qtLimit = QImageReader::allocationLimit();
    // Qt treats a limit of 0 as no limit, so that limit is left alone.
    if (qtLimit != 0 && qtLimit < budgetMiB)
        QImageReader::setAllocationLimit(budgetMiB);
}

QString dataEndsEarlyReason()
{
    return browse::dataEndsEarlyReason();
}

QString refusedJpegReason(bool stopped)
{
    return browse::refusedJpegReason(stopped);
}

} // namespace vellicor::platform
