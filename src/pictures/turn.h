#pragma once

#include <QImage>
#include <QImageIOHandler>

namespace vellicor::platform {

// Turns an image as a picture's EXIF orientation says, the way Qt's reader
// does: mirrored first, then turned clockwise.
QImage turned(QImage image, QImageIOHandler::Transformations t);

} // namespace vellicor::platform
