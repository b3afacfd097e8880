#include "decodebudget.h"

#include <QImage>
#include <QImageReader>
#include <QtMath>

#include <algorithm>

namespace vellicor::browse {

namespace {

constexpr qint64 MiB = 1024 * 1024;

// libjpeg rounds a scaled dimension up.
int scaledUp(int length, int numerator, int denominator)
{
    return int((qint64(length) * numerator + denominator - 1) / denominator);
}

// The size Qt's JPEG reader has libjpeg decode at, by the same arithmetic:
// without a clip, M/8 with the smallest M that is not below the size asked
// for; with one, the largest power-of-two fraction whose blocks the clip's
// edges fall on.
QSize jpegDecodedSize(QSize natural, QSize scaled, QRect clip)
{
    if (scaled.isEmpty())
        return clip.isEmpty() ? natural : clip.size();
    if (clip.isEmpty()) {
        const double f = std::min(double(natural.width()) / scaled.width(),
                                  double(natural.height()) / scaled.height());
        const int m = std::clamp(qCeil(8 / f), 1, 8);
        return {scaledUp(natural.width(), m, 8), scaledUp(natural.height(), m, 8)};
    }
    const int fraction = std::min(clip.width() / scaled.width(), clip.height() / scaled.height());
    int k = fraction < 2 ? 1 : fraction < 4 ? 2 : fraction < 8 ? 4 : 8;
    while (k > 1 && (clip.x() % k || clip.y() % k || clip.width() % k || clip.height() % k))
        k /= 2;
    return clip.size() / k;
}

} // namespace

qint64 plannedDecodeBytes(QImageReader &reader)
{
    const QSize natural = reader.size();
    if (!natural.isValid())
        return -1;
    const QSize decoded = reader.format() == "jpeg"
                              ? jpegDecodedSize(natural, reader.scaledSize(), reader.clipRect())
                              : natural;
    // A 16-bit PNG decodes to eight bytes a pixel.
    const QImage::Format format = reader.imageFormat();
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerPixel = std::max(4, (depth + 7) / 8);
    return qint64(decoded.width()) * decoded.height() * bytesPerPixel;
}

QString tooLargeToDecode(QSize size, qint64 bytes, qint64 limit)
{
    const auto mebibytes = [](qint64 b) {
        QString text = QString::number(double(b) / MiB, 'f', 1);
        if (text.endsWith(u".0"))
            text.chop(2);
        return text;
    };
    return QStringLiteral("%1 x %2 pixels would take %3 MiB to decode, "
                          "more than the %4 MiB allowed")
        .arg(size.width())
        .arg(size.height())
        .arg(mebibytes(bytes), mebibytes(limit));
}

} // namespace vellicor::browse
