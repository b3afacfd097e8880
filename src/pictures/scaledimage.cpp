#include "scaledimage.h"

#include "decodebudget.h"
#include "picturedata.h"
#include "decodeparts.h"
#include "hugebuffer.h"
#include "jpegregion.h"
#include "picturefile.h"
#include "pngregion.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellicor::platform {

namespace {

QImage fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return {};
}

// Scales smoothly, on 32-bit pixels, where the size is not yet the one asked for.
QImage scaledTo(QImage image, QSize size)
{
    if (image.size() == size)
        return image;
    if (image.depth() < 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A JPEG through libjpeg-turbo, in its stored orientation. Nothing when
// libjpeg cannot decode it (Qt tries then); a null image and the reason when
// it is refused.
std::optional<QImage> fromJpeg(const QString &path, QSize size, qint64 budget, QString *error)
{
    JpegRegion jpeg;
    if (!jpeg.open(path))
        return std::nullopt;
    const QSize whole = jpeg.size();
    if (whole.isEmpty())
        return std::nullopt;
    const double scale =
        std::max(double(size.width()) / whole.width(), double(size.height()) / whole.height());
    const int eighths = std::clamp(int(std::ceil(scale * 8 - 1e-9)), 1, 8);
    const QSize scaled = jpeg.scaledSize(eighths);
    if (scaled.isEmpty())
        return std::nullopt;
    // A progressive picture's coefficients are held whole besides the rows.
    const qint64 bytes = qint64(scaled.width()) * scaled.height() * 4 + jpeg.coefficientBytes();
    if (bytes > budget)
        return fail(error, browse::tooLargeToDecode(whole, bytes, budget));
    auto buffer = std::make_shared<HugeBuffer>();
    const QImage decoded =
        owningBuffer(jpeg.decode(eighths, QRect(QPoint(0, 0), scaled), *buffer), buffer);
    if (decoded.isNull()) {
        if (jpeg.refused())
            return fail(error, refusedJpegReason(jpeg.stopped()));
        if (jpeg.dataEndedEarly())
            return fail(error, dataEndsEarlyReason());
        return std::nullopt;
    }
    return scaledTo(decoded, size);
}

// A PNG through libpng, in the layout Qt's reader gives it (16-bit samples
// rounded to 8 bits as they are decoded).
std::optional<QImage> fromPng(const QString &path, QSize size, qint64 budget, QString *error)
{
    PngRegion png;
    if (!png.open(path))
        return std::nullopt;
    const QSize whole = png.size();
    const qint64 bytes = qint64(whole.width()) * whole.height() * 4;
    if (bytes > budget)
        return fail(error, browse::tooLargeToDecode(whole, bytes, budget));
    auto buffer = std::make_shared<HugeBuffer>();
    const QImage decoded = owningBuffer(png.decode(*buffer), buffer);
    if (decoded.isNull()) {
        if (png.dataEndedEarly())
            return fail(error, dataEndsEarlyReason());
        return std::nullopt;
    }
    return scaledTo(decoded, size);
}

} // namespace

QSize shownSize(const QString &path, QString *error)
{
    QImageReader reader(path);
    browse::readByContent(reader, path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        fail(error, reader.errorString());
        return {};
    }
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QImage readScaled(const QString &path, QSize size, qint64 budget, QString *error)
{
    QImageReader reader(path);
    browse::readByContent(reader, path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || size.isEmpty())
        return fail(error, reader.errorString());
    const QImageIOHandler::Transformations transformation = reader.transformation();
    // The decoders work in the stored orientation; the turn comes last.
    const QSize storedSize =
        transformation.testFlag(QImageIOHandler::TransformationRotate90) ? size.transposed() : size;
    // Only a regular file is opened again: a named pipe gives its bytes
    // once, and a second open would wait for a writer for good.
    const bool regular = QFileInfo(path).isFile();
    std::optional<QImage> own;
    if (regular && reader.format() == "jpeg")
        own = fromJpeg(path, storedSize, budget, error);
    else if (regular && reader.format() == "png" &&
             transformation == QImageIOHandler::TransformationNone)
        own = fromPng(path, storedSize, budget, error);
    if (own)
        return own->isNull() ? QImage() : turned(*own, transformation);

    // Qt's reader, for the rest and for what libjpeg or libpng cannot decode
    // here (CMYK, broken data). It fills what a cut file lacks with grey, or
    // leaves it empty, and calls the picture read.
    if (browse::dataEndsEarly(path))
        return fail(error, dataEndsEarlyReason());
    if (regular) {
        reader.setFileName(path);
        reader.setAutoTransform(true);
    }
    if (reader.format() == "jpeg" || reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(storedSize.boundedTo(stored));
    const qint64 bytes = browse::plannedDecodeBytes(reader);
    if (bytes < 0)
        return fail(error, reader.errorString());
    if (bytes > budget)
        return fail(error, browse::tooLargeToDecode(stored, bytes, budget));
    allowQtDecodes(budget);
    PictureFile file;
    file.open(path);
    QImage image = reader.read();
    if (image.isNull())
        return fail(error, reader.errorString());
    // Written meanwhile: part old, part new.
    if (!file.unchanged())
        return fail(error, dataEndsEarlyReason());
    return scaledTo(std::move(image), size);
}

} // namespace vellicor::platform
