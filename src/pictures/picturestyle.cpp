#include "picturestyle.h"

#include "coverimage.h"
#include "scaledimage.h"

#include <QBrush>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellicor::platform {

namespace {

// The size the picture is decoded at: its own size when centred or tiled
// (a picture too large to decode whole within budget bytes as large as the
// budget allows), else the largest size a screen shows it at.
QSize decodeSize(QSize picture, const QList<QSize> &screens, PictureStyle style, qint64 budget)
{
    if (style == PictureStyle::Center || style == PictureStyle::Tile) {
        const double pixels = double(picture.width()) * picture.height();
        const double fits = double(budget) / 4 * 0.9;
        if (pixels <= fits)
            return picture;
        const double scale = std::sqrt(fits / pixels);
        return QSize(std::max(1, int(picture.width() * scale)),
                     std::max(1, int(picture.height() * scale)));
    }
    QSize size(1, 1);
    for (const QSize &screen : screens)
        size = size.expandedTo(style == PictureStyle::Fit ? picture.scaled(screen, Qt::KeepAspectRatio)
                                                          : screen);
    return size;
}

// The decoded picture laid on one screen.
QImage lay(const QImage &decoded, QSize screen, const PictureLook &look)
{
    if (look.style == PictureStyle::Stretch) {
        return decoded.size() == screen
                   ? decoded
                   : decoded.scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage laid(screen, QImage::Format_RGB32);
    laid.fill(look.background);
    QPainter painter(&laid);
    if (look.style == PictureStyle::Tile) {
        painter.fillRect(laid.rect(), QBrush(decoded));
        return laid;
    }
    QImage shown = decoded;
    if (look.style == PictureStyle::Fit) {
        const QSize fitted = decoded.size().scaled(screen, Qt::KeepAspectRatio).expandedTo({1, 1});
        if (fitted != decoded.size())
            shown = decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Centred; a picture larger than the screen loses as much on each side.
    painter.drawImage(QPoint((screen.width() - shown.width()) / 2,
                             (screen.height() - shown.height()) / 2),
                      shown);
    return laid;
}

} // namespace

QString styleName(PictureStyle style)
{
    switch (style) {
    case PictureStyle::Fill:
        return QStringLiteral("Fill");
    case PictureStyle::Fit:
        return QStringLiteral("Fit");
    case PictureStyle::Stretch:
        return QStringLiteral("Stretch");
    case PictureStyle::Center:
        return QStringLiteral("Center");
    case PictureStyle::Tile:
        return QStringLiteral("Tile");
    case PictureStyle::Span:
        return QStringLiteral("Span");
    }
    return QStringLiteral("Fill");
}

std::optional<PictureStyle> styleNamed(QStringView name)
{
    for (const PictureStyle style : PictureStyles) {
        if (name == styleName(style))
            return style;
    }
    return std::nullopt;
}

QList<QImage> readStyledEach(const QString &path, const QList<QSize> &screens,
                             const PictureLook &look, QString *error)
{
    if (look.style == PictureStyle::Fill || look.style == PictureStyle::Span)
        return readCoveringEach(path, screens, error);
    // Read twice (its size, then its pixels), a named pipe would leave the
    // second read waiting for a writer for good.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("it is not a regular file");
        return {};
    }
    const QSize picture = shownSize(path, error);
    if (!picture.isValid() || picture.isEmpty())
        return {};
    qint64 budget = 0;
    for (const QSize &screen : screens)
        budget = std::max(budget, coverBudgetBytes(screen));
    QImage decoded = readScaled(path, decodeSize(picture, screens, look.style, budget), budget, error);
    if (decoded.isNull())
        return {};
    decoded = std::move(decoded).convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QList<QImage> images;
    for (const QSize &screen : screens)
        images.append(lay(decoded, screen, look));
    return images;
}

} // namespace vellicor::platform
