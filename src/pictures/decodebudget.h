#pragma once

#include <QSize>
#include <QString>

class QImageReader;

namespace vellicor::browse {

// The bytes of pixels that reading with reader, as it is set up (scaled size,
// clip rectangle), will allocate for the decoded picture, told from the
// header alone and before anything is decoded; -1 when the header does not
// tell the picture's size. The JPEG decoder scales by M/8 while it decodes
// and only to the nearest such step above the size asked for; every other
// decoder decodes the whole picture and scales afterwards. Counts at least
// four bytes a pixel, the 32-bit format nearly every picture ends in.
qint64 plannedDecodeBytes(QImageReader &reader);

// Why a picture of size pixels is refused when its decode would take bytes,
// more than limit allows.
QString tooLargeToDecode(QSize size, qint64 bytes, qint64 limit);

} // namespace vellicor::browse
