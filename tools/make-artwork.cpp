// Paints the program's artwork into resources/: the program icon at 128 and
// 48 pixels and the banner across the top of the main and favourites windows.
// Run it under QT_QPA_PLATFORM=offscreen: make-artwork <resources folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>

namespace {

// Colours shared by the icon and the banner, so both use the same teal and green.
const QColor DeepTeal(0, 64, 64);
const QColor Teal(0, 128, 128);
const QColor Green(0, 170, 110);

// A framed landscape, drawn into the 128 by 128 square of the icon.
void paintFramedLandscape(QPainter &p)
{
    // The icon is drawn in a 128-unit square, so the frame spans x 6 to 110 and y 14 to 96; icon()
    // and banner() rescale these units to their own pixel sizes.
    const QRectF frame(6, 14, 104, 82);
    QLinearGradient wood(frame.topLeft(), frame.bottomRight());
    wood.setColorAt(0, QColor(0, 120, 112));
    wood.setColorAt(1, DeepTeal);
    p.setPen(Qt::NoPen);
    p.setBrush(wood);
    p.drawRoundedRect(frame, 9, 9);

    // A 9-unit inset on every side leaves the picture at x 15 to 101 and y 23 to 87, with the
    // wooden border showing around it.
    const QRectF picture = frame.adjusted(9, 9, -9, -9);
    // Save and restore keep the clip to the sky, sun and hills, so the outline drawn afterwards is
    // not cut in half by the clip edge.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(picture, 3, 3);
    p.setClipPath(clip);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(150, 225, 220));
    sky.setColorAt(1, QColor(230, 250, 240));
    p.fillRect(picture, sky);
    p.setBrush(QColor(255, 210, 90));
    p.drawEllipse(QPointF(picture.left() + 24, picture.top() + 18), 8, 8);

    // Each hill is closed by running down to the picture's bottom corners. The far hill is painted
    // first so that the near hill covers its lower part.
    QPainterPath far;
    far.moveTo(picture.left(), picture.bottom() - 18);
    far.cubicTo(picture.left() + 25, picture.top() + 22, picture.left() + 50, picture.top() + 30,
                picture.right(), picture.bottom() - 26);
    far.lineTo(picture.bottomRight());
    far.lineTo(picture.bottomLeft());
    p.setBrush(QColor(70, 180, 120));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(picture.left(), picture.bottom() - 6);
    near.cubicTo(picture.left() + 30, picture.bottom() - 26, picture.left() + 60,
                 picture.bottom() - 4, picture.right(), picture.bottom() - 16);
    near.lineTo(picture.bottomRight());
    near.lineTo(picture.bottomLeft());
    p.setBrush(QColor(0, 125, 90));
    p.drawPath(near);
    p.restore();

    // The translucent outline is stroked after restore, on top of the clipped scene, so it hides
    // the seam between the picture and the frame.
    p.setPen(QPen(QColor(0, 40, 40, 120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(picture, 3, 3);
}

// A round badge with a circular "rotate" arrow, over the frame's corner.
void paintRotateBadge(QPainter &p, QPointF centre, double radius)
{
    // The gradient's centre is moved up and left by a third of the radius, and its radius is 1.4
    // times the disc's, so the disc is lightest at the top left and still tinted at its far edge.
    QRadialGradient disc(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    disc.setColorAt(0, Qt::white);
    disc.setColorAt(1, QColor(215, 240, 232));
    p.setPen(QPen(DeepTeal, radius / 9));
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);

    const double r = radius * 0.58;
    const double width = radius * 0.22;
    const double startDeg = 110;
    const double spanDeg = 280;
    p.setPen(QPen(Green, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise being positive. The
    // negative span draws clockwise from 110° through 280° and ends at -170°.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(startDeg * 16),
              int(-spanDeg * 16));

    // The arrowhead sits at the arc's clockwise end and points along it.
    const double end = (startDeg - spanDeg) * M_PI / 180.0;
    // Subtracting the sine turns the counter-clockwise angle into y-down screen space. At -170°
    // the tip lands at about (centre.x - 0.985r, centre.y + 0.174r), just below the left side.
    const QPointF tip(centre.x() + r * std::cos(end), centre.y() - r * std::sin(end));
    const QPointF along(std::sin(end), std::cos(end)); // clockwise tangent, y down
    const QPointF out(std::cos(end), -std::sin(end));
    // The triangle's point lies one head length ahead along the tangent. Its two back corners sit
    // one head length on either side of the arc and 0.2 head lengths behind the tip.
    const double head = width * 1.7;
    QPolygonF arrow;
    arrow << tip + along * head << tip + out * head - along * (head * 0.2)
          << tip - out * head - along * (head * 0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawPolygon(arrow);
}

void paintIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    paintFramedLandscape(p);
    // With its centre at (96, 94) and radius 27, the badge covers the frame's bottom-right corner
    // and reaches (123, 121), still inside the 128 square.
    paintRotateBadge(p, QPointF(96, 94), 27);
}

QImage icon(int size)
{
    // The image is filled with transparency because the frame and badge leave corners that must
    // stay see-through in the icon.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Scaling maps the 128-unit drawing onto the requested size; for 48 the factor is 0.375.
    p.scale(size / 128.0, size / 128.0);
    paintIcon(p);
    return image;
}

QImage banner()
{
    // The image is not cleared, because the gradient fill below covers every pixel.
    const QSize size(1554, 114);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(0, 0, size.width(), 0);
    ground.setColorAt(0, QColor(0, 48, 48));
    ground.setColorAt(0.55, Teal);
    ground.setColorAt(1, QColor(0, 160, 130));
    p.fillRect(image.rect(), ground);

    // A band of light along the bottom edge.
    QLinearGradient band(0, size.height() - 10, 0, size.height());
    band.setColorAt(0, QColor(120, 230, 200, 0));
    band.setColorAt(1, QColor(120, 230, 200, 150));
    p.fillRect(QRect(0, size.height() - 10, size.width(), 10), band);

    p.save();
    // The icon is scaled to 100 pixels and placed at (24, 7), so it spans y 7 to 107 of the
    // 114-pixel height.
    p.translate(24, 7);
    p.scale(100 / 128.0, 100 / 128.0);
    paintIcon(p);
    p.restore();

    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(68);
    title.setBold(true);
    p.setFont(title);
    // A dark, translucent copy of the title is drawn 3 pixels right and down first, and the white
    // title then sits over it as a shadow.
    p.setPen(QColor(0, 20, 20, 110));
    p.drawText(QPointF(147, 84), QStringLiteral("Vellicor"));
    p.setPen(Qt::white);
    p.drawText(QPointF(144, 81), QStringLiteral("Vellicor"));
    // The title's measured advance places the tagline 28 pixels after it, whatever width the font
    // actually gives.
    const double titleEnd =
        144 + QFontMetricsF(title).horizontalAdvance(QStringLiteral("Vellicor"));

    QFont tagline(QStringLiteral("Liberation Sans"));
    tagline.setPixelSize(30);
    p.setFont(tagline);
    p.setPen(QColor(200, 245, 235));
    p.drawText(QPointF(titleEnd + 28, 80), QStringLiteral("a new desktop picture, on time"));

    // A row of small frames, fading out towards the right edge.
    for (int i = 0; i < 6; ++i) {
        // The frames start 88 pixels apart, so the sixth one begins at 1450 and ends at 1522,
        // inside the 1554-pixel width.
        const QRectF frame(1010 + i * 88, 26, 72, 56);
        // Alpha drops by 30 per frame: 230, 200, 170, 140, 110 and 80.
        const int alpha = 230 - i * 30;
        p.setPen(QPen(QColor(255, 255, 255, alpha), 4));
        QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
        sky.setColorAt(0, QColor(150, 225, 220, alpha));
        sky.setColorAt(1, QColor(0, 125, 90, alpha));
        p.setBrush(sky);
        p.drawRoundedRect(frame, 5, 5);
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // A QGuiApplication has to exist before QPainter can draw text with fonts.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make-artwork <resources folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Because && short-circuits, the first failed save skips the remaining files, and the program
    // exits with 1. Usage errors exit with 2 instead.
    const bool ok = icon(128).save(out.filePath(QStringLiteral("vellicor-128.png"))) &&
                    icon(48).save(out.filePath(QStringLiteral("vellicor-48.png"))) &&
                    banner().save(out.filePath(QStringLiteral("banner.png")));
    return ok ? 0 : 1;
}
