#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vellicor::browse {

// The most memory a preview decode may take, in bytes of decoded pixels. A
// picture whose header promises more at the size the decoder will produce (a
// decompression bomb, or simply a huge uncompressed picture) is refused
// before decoding instead of stalling the program and exhausting memory.
inline constexpr qint64 PreviewBudgetBytes = qint64(64) * 1024 * 1024;

// Decodes the picture at path at about the size it is shown, turned as its
// EXIF orientation says: stretched into box (proportions not kept), through
// the slide show's reader (platform::readScaled). JPEG pictures are decoded
// at the smallest scale M/8 that fills the box by the decoder itself. A null
// image, and the reason in *why, when the file cannot be decoded, is still
// being written or ends early, or its decode would exceed
// PreviewBudgetBytes. Safe to call on any thread.
QImage loadStretched(const QString &path, QSize box, QString *why = nullptr);

} // namespace vellicor::browse
