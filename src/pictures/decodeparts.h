#pragma once

#include "turn.h"

#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include <memory>

namespace vellicor::platform {

class HugeBuffer;

// What the picture readers of the wallpaper and the slide show share.

// The image, a view into buffer, keeping the buffer until the last image
// made from it goes.
QImage owningBuffer(const QImage &view, const std::shared_ptr<HugeBuffer> &buffer);

// Raises Qt's cap on every decode of the process (128 MiB unless raised),
// which would refuse what the budget allows on screens beyond 4K. Raised
// only: the preview's own budget is smaller.
void allowQtDecodes(qint64 budget);

// Why a picture whose file ends before its data does is not used.
QString dataEndsEarlyReason();

// Why a JPEG that libjpeg refused (far more scans than any encoder writes,
// or a decode stopped as the program quits) is not used.
QString refusedJpegReason(bool stopped);

} // namespace vellicor::platform
