#include "previewimage.h"

#include "decodebudget.h"
#include "picturedata.h"
#include "platform/picturefile.h"

#include <QImageReader>

namespace vellicor::browse {

namespace {

QImage fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return {};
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
    if (scale && decoderScales)
        reader.setScaledSize(turned ? target.transposed() : target);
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
