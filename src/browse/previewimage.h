#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vellicor::browse {

// The largest picture Vellicor decodes, in bytes of decoded pixels. A header
// that promises more (a decompression bomb) is refused instead of exhausting
// memory.
inline constexpr int PreviewAllocationLimitMiB = 256;

// Decodes the picture at path at about the size it is shown: stretched into
// box (proportions not kept). JPEG pictures are decoded at 1/2, 1/4 or 1/8
// scale by the decoder itself. A null image when the file cannot be decoded.
QImage loadStretched(const QString &path, QSize box);

} // namespace vellicor::browse
