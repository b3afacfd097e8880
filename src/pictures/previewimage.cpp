#include "previewimage.h"

#include "decodebudget.h"
#include "picturedata.h"
#include "hugebuffer.h"
#include "jpegregion.h"
#include "picturefile.h"
#include "turn.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellicor::browse {

namespace {

QImage fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return {};
}

// A JPEG through libjpeg-turbo, as the wallpaper's and the slides' are: at
// the smallest scale M/8 that fills size (in its stored orientation), a
// file cut short refused, a progressive file of endless scans refused, and
// dropped when the program quits. Nothing when libjpeg cannot decode it
// (CMYK): Qt's reader tries then.
std::optional<QImage> fromJpeg(const QString &path, QSize size, QSize stored, QString *why)
{
    platform::JpegRegion jpeg;
    if (!jpeg.open(path) || jpeg.size().isEmpty())
        return std::nullopt;
    const QSize whole = jpeg.size();
    const double scale =
        std::max(double(size.width()) / whole.width(), double(size.height()) / whole.height());
    const int eighths = std::clamp(int(std::ceil(scale * 8 - 1e-9)), 1, 8);
    const QSize scaled = jpeg.scaledSize(eighths);
    if (scaled.isEmpty())
        return std::nullopt;
    const qint64 bytes = qint64(scaled.width()) * scaled.height() * 4 + jpeg.coefficientBytes();
    if (bytes > PreviewBudgetBytes)
        return fail(why, tooLargeToDecode(stored, bytes, PreviewBudgetBytes));
    platform::HugeBuffer buffer;
    const QImage decoded = jpeg.decode(eighths, QRect(QPoint(0, 0), scaled), buffer);
    if (decoded.isNull()) {
        if (jpeg.refused())
            return fail(why, refusedJpegReason(jpeg.stopped()));
        if (jpeg.dataEndedEarly())
            return fail(why, dataEndsEarlyReason());
        return std::nullopt;
    }
    // Out of the buffer, which goes with this call.
    if (decoded.size() == size)
        return decoded.copy();
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage loadStretched(const QString &path, QSize box, QString *why)
{
    QImageReader reader(path);
    readByContent(reader, path);
    // Turned as its EXIF orientation says, as the wallpaper and the slides
    // are: a phone's portrait photograph is stored on its side.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned =
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize natural = turned ? stored.transposed() : stored;
    const bool scale = natural.isValid() && box.isValid() && !box.isEmpty();
    // Never larger than the picture itself.
    const QSize target = scale ? box.boundedTo(natural) : QSize();
    // The JPEG decoder scales while it decodes, in the stored orientation;
    // the turn comes after. Other readers decode whole and scale afterwards,
    // in the picture's own format: a 1-bit picture scaled as 1 bit comes out
    // dithered in black and white, whatever its colours.
    const bool decoderScales = reader.format() == "jpeg";
    if (scale && decoderScales) {
        if (std::optional<QImage> own = fromJpeg(path, turned ? target.transposed() : target,
                                                 stored, why))
            return own->isNull() ? QImage() : platform::turned(*own, reader.transformation());
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    // Only the header has been read so far.
    const qint64 bytes = plannedDecodeBytes(reader);
    if (bytes < 0) {
        return fail(why, reader.canRead()
                             ? QStringLiteral("its size cannot be told before decoding")
                             : reader.errorString());
    }
    if (bytes > PreviewBudgetBytes)
        return fail(why, tooLargeToDecode(stored, bytes, PreviewBudgetBytes));
    // A file written while it is read, or cut short, would show part of a
    // picture: Qt's readers fill what they lack with grey or leave it empty.
    platform::PictureFile file;
    file.open(path);
    QImage image = reader.read();
    if (image.isNull())
        return fail(why, reader.errorString());
    if (!file.unchanged() || dataEndsEarly(path))
        return fail(why, dataEndsEarlyReason());
    if (scale && !decoderScales && image.size() != target) {
        if (image.depth() < 32)
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace vellicor::browse
