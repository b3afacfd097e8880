#include "coverimage.h"

#include "decodebudget.h"
#include "picturedata.h"
#include "decodeparts.h"
#include "hugebuffer.h"
#include "jpegregion.h"
#include "picturefile.h"
#include "pngregion.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vellicor::platform {

namespace {

double coverScale(QSizeF picture, QSizeF screen)
{
    return std::max(screen.width() / picture.width(), screen.height() / picture.height());
}

// The smallest size of the whole picture that covers every screen, for a
// decoder that scales while it decodes; the picture's own size when a
// screen needs it larger.
QSize coveringSize(QSize picture, const QList<QSize> &screens)
{
    double scale = 0;
    for (const QSize &screen : screens)
        scale = std::max(scale, coverScale(picture, screen));
    if (scale >= 1.0)
        return picture;
    return QSize(int(std::ceil(picture.width() * scale)), int(std::ceil(picture.height() * scale)))
        .expandedTo(QSize(1, 1));
}

QImage fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return {};
}

// The centred part of a picture of size that, scaled to cover the screen,
// fills it exactly.
QRect coverCrop(QSize size, QSize screen)
{
    const double scale = coverScale(size, screen);
    const int width = std::clamp(int(std::lround(screen.width() / scale)), 1, size.width());
    const int height = std::clamp(int(std::lround(screen.height() / scale)), 1, size.height());
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

// Scales the crop of a 32-bit image to the screen's size in one pass.
QImage scaleCrop(const QImage &image, QRect crop, QSize screen)
{
    // The whole image at the screen's size is used as it is: for a picture
    // of the screen's size this spares a copy of every pixel.
    if (crop == image.rect() && crop.size() == screen)
        return image;
    if (crop.size() == screen) {
        // Whole rows are one block of the image's memory: a view of them,
        // which keeps the image, spares copying them.
        if (crop.x() == 0 && crop.width() == image.width()) {
            auto *keep = new QImage(image);
            return QImage(
                image.constScanLine(crop.y()), crop.width(), crop.height(), image.bytesPerLine(),
                image.format(), [](void *info) { delete static_cast<QImage *>(info); }, keep);
        }
        return image.copy(crop);
    }
    // Scaling a view of the crop spares copying it first.
    const QImage view(image.constScanLine(crop.y()) + crop.x() * 4, crop.width(), crop.height(),
                      image.bytesPerLine(), image.format());
    return view.scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Crops the middle of the decoded picture to the screen's proportions and
// scales it to the screen's size in one pass.
QImage coverExactly(const QImage &decoded, QSize screen)
{
    // Smooth scaling is fastest on 32-bit pixels, and a view into the middle
    // of the image (below) needs whole bytes per pixel.
    const QImage image = decoded.convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return scaleCrop(image, coverCrop(image.size(), screen), screen)
        .convertToFormat(QImage::Format_RGB32);
}

// A JPEG through libjpeg-turbo at the smallest scale M/8 that still covers
// every screen, only the rows and columns that some screen shows. The result
// is what decoding the whole picture at that scale and cropping it for each
// screen would give. Nothing when libjpeg cannot decode it (Qt tries then);
// an empty list and the reason when the decode would exceed the budget.
std::optional<QList<QImage>> coverFromJpeg(const QString &path,
                                           QImageIOHandler::Transformations transformation,
                                           const QList<QSize> &screens, qint64 budget,
                                           QString *error)
{
    JpegRegion jpeg;
    if (!jpeg.open(path))
        return std::nullopt;
    const QSize size = jpeg.size();
    if (size.isEmpty())
        return std::nullopt;
    // The decoder works in the stored orientation; the turn comes last, on
    // the screen-sized results.
    const bool transposed = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    QList<QSize> stored = screens;
    if (transposed) {
        for (QSize &screen : stored)
            screen.transpose();
    }
    double scale = 0;
    for (const QSize &screen : std::as_const(stored))
        scale = std::max(scale, coverScale(size, screen));
    const int eighths = std::clamp(int(std::ceil(scale * 8 - 1e-9)), 1, 8);
    const QSize scaled = jpeg.scaledSize(eighths);
    if (scaled.isEmpty())
        return std::nullopt;
    QList<QRect> crops;
    QRect region;
    for (const QSize &screen : std::as_const(stored)) {
        crops.append(coverCrop(scaled, screen));
        region |= crops.last();
    }
    // The decoder may widen the columns by two blocks on each side; a
    // progressive picture's coefficients are held whole besides.
    const qint64 bytes = qint64(region.width() + 64) * region.height() * 4 + jpeg.coefficientBytes();
    if (bytes > budget) {
        if (error)
            *error = browse::tooLargeToDecode(size, bytes, budget);
        return QList<QImage>();
    }
    auto buffer = std::make_shared<HugeBuffer>();
    const QImage decoded = owningBuffer(jpeg.decode(eighths, region, *buffer), buffer);
    if (decoded.isNull()) {
        if (!jpeg.dataEndedEarly() && !jpeg.refused())
            return std::nullopt;
        if (error)
            *error = jpeg.refused() ? refusedJpegReason(jpeg.stopped()) : dataEndsEarlyReason();
        return QList<QImage>();
    }
    QList<QImage> images;
    for (qsizetype i = 0; i < stored.size(); ++i)
        images.append(turned(scaleCrop(decoded, crops[i].translated(-region.topLeft()), stored[i]),
                             transformation));
    return images;
}

// A PNG through libpng, straight into the layout Qt's reader gives it (16-bit
// samples rounded to 8 bits while decoding), then made to cover each screen
// as Qt's reader asked for a covering size does: the whole of it scaled
// smoothly to that size, then cropped. Qt scales 16-bit samples before
// rounding them, so for those the two may differ by one step. Nothing when
// the picture is of a kind left to Qt or libpng cannot decode it; an empty
// list and the reason when the decode would exceed the budget.
std::optional<QList<QImage>> coverFromPng(const QString &path, const QList<QSize> &screens,
                                          qint64 budget, QString *error)
{
    PngRegion png;
    if (!png.open(path))
        return std::nullopt;
    const QSize size = png.size();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > budget) {
        if (error)
            *error = browse::tooLargeToDecode(size, bytes, budget);
        return QList<QImage>();
    }
    auto buffer = std::make_shared<HugeBuffer>();
    QImage decoded = owningBuffer(png.decode(*buffer), buffer);
    if (decoded.isNull()) {
        if (!png.dataEndedEarly())
            return std::nullopt;
        if (error)
            *error = dataEndsEarlyReason();
        return QList<QImage>();
    }
    if (const QSize scaled = coveringSize(size, screens); scaled != size)
        decoded = decoded.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QList<QImage> images;
    for (const QSize &screen : screens)
        images.append(coverExactly(decoded, screen));
    return images;
}

} // namespace

CoverPlan planCover(QSize picture, QSize screen, bool decoderScales)
{
    return planCover(picture, QList<QSize>{screen}, decoderScales);
}

CoverPlan planCover(QSize picture, const QList<QSize> &screens, bool decoderScales)
{
    // Each screen shows a centred part of the picture; one of them is as
    // wide as the widest, another as tall as the tallest, so the centred
    // part of both measures holds them all. The most scaled-up screen sets
    // how far the decoder may scale down.
    double scale = 0;
    double width = 0;
    double height = 0;
    QSize largest;
    for (const QSize &screen : screens) {
        const double s = coverScale(picture, screen);
        scale = std::max(scale, s);
        width = std::max(width, std::min<double>(picture.width(), screen.width() / s));
        height = std::max(height, std::min<double>(picture.height(), screen.height() / s));
        largest = largest.expandedTo(screen);
    }
    const QRectF exact((picture.width() - width) / 2, (picture.height() - height) / 2, width,
                       height);

    for (int k = decoderScales ? 8 : 1;; k /= 2) {
        if (k > 1 && scale * k > 1.0)
            continue;
        // Widen the exact crop to whole blocks of k pixels: the decoder can
        // only cut at such edges. A ragged last block is left out.
        const int left = std::max(0, int(std::floor(exact.left() / k)) * k);
        const int top = std::max(0, int(std::floor(exact.top() / k)) * k);
        const int right = std::min(int(std::ceil(exact.right() / k)) * k, picture.width() / k * k);
        const int bottom =
            std::min(int(std::ceil(exact.bottom() / k)) * k, picture.height() / k * k);
        const QRect clip(left, top, right - left, bottom - top);
        const QSize decoded(clip.width() / k, clip.height() / k);
        if (k == 1 || (decoded.width() >= largest.width() && decoded.height() >= largest.height()))
            return {clip, decoded, k};
    }
}

qint64 coverBudgetBytes(QSize screen)
{
    // Never below 128 MiB (Qt's own cap): a 6000 x 4000 PNG photograph is an
    // ordinary wallpaper even on a small screen.
    constexpr qint64 Floor = qint64(128) << 20;
    return std::max(Floor, 4 * qint64(screen.width()) * screen.height() * 4);
}

QImage readCovering(const QString &path, QSize screen, QString *error)
{
    const QList<QImage> images = readCoveringEach(path, {screen}, error);
    return images.isEmpty() ? QImage() : images.first();
}

QList<QImage> readCoveringEach(const QString &path, const QList<QSize> &screens, QString *error)
{
    QImageReader reader(path);
    browse::readByContent(reader, path);
    reader.setAutoTransform(true);

    qint64 budget = 0;
    for (const QSize &screen : screens)
        budget = std::max(budget, coverBudgetBytes(screen));
    // Only the header is read here.
    const QSize size = reader.size();
    const bool known = size.isValid() && !size.isEmpty();
    if (known && reader.format() == "jpeg") {
        if (auto images = coverFromJpeg(path, reader.transformation(), screens, budget, error))
            return *images;
        // What libjpeg cannot decode here (CMYK, broken data) Qt tries.
        reader.setFileName(path);
        reader.setAutoTransform(true);
    } else if (known && reader.format() == "png" &&
               reader.transformation() == QImageIOHandler::TransformationNone) {
        if (auto images = coverFromPng(path, screens, budget, error))
            return *images;
        reader.setFileName(path);
        reader.setAutoTransform(true);
    }
    if (known && reader.format() == "jpeg") {
        // The reader turns the picture after clipping, so plan in the
        // picture's stored orientation. The crop is centred, hence the same
        // under any flip.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QList<QSize> stored = screens;
        if (turned) {
            for (QSize &screen : stored)
                screen.transpose();
        }
        const CoverPlan plan = planCover(size, stored, true);
        reader.setClipRect(plan.clip);
        reader.setScaledSize(plan.decodedSize);
    } else if (known && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // A decoder that scales while it decodes (SVG) is asked for the
        // smallest size that still covers every screen.
        if (const QSize scaled = coveringSize(size, screens); scaled != size)
            reader.setScaledSize(scaled);
    }
    // Qt's readers fill what a cut file lacks with grey (JPEG) or leave it
    // empty (BMP, GIF) and call the picture read.
    if (browse::dataEndsEarly(path)) {
        fail(error, dataEndsEarlyReason());
        return {};
    }
    const qint64 bytes = browse::plannedDecodeBytes(reader);
    if (bytes < 0) {
        fail(error, reader.canRead() ? QStringLiteral("its size cannot be told before decoding")
                                     : reader.errorString());
        return {};
    }
    if (bytes > budget) {
        fail(error, browse::tooLargeToDecode(size, bytes, budget));
        return {};
    }
    allowQtDecodes(budget);
    PictureFile file;
    file.open(path);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        fail(error, reader.errorString());
        return {};
    }
    // Written meanwhile: part old, part new.
    if (!file.unchanged()) {
        fail(error, dataEndsEarlyReason());
        return {};
    }
    // Converted once here rather than for every screen.
    decoded = std::move(decoded).convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QList<QImage> images;
    for (const QSize &screen : screens)
        images.append(coverExactly(decoded, screen));
    return images;
}

} // namespace vellicor::platform
