#include "line.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vellicor::ui {

namespace {
constexpr double TwipsPerPixel = 15.0;
int toPixels(int twips) { return int(std::lround(twips / TwipsPerPixel)); }
} // namespace

Line::Line(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setCoords(int x1, int y1, int x2, int y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    place();
}

void Line::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Line::setPenWidth(int pixels)
{
    m_penWidth = std::max(1, pixels);
    place();
}

void Line::place()
{
    const int left = toPixels(std::min(m_x1, m_x2));
    const int top = toPixels(std::min(m_y1, m_y2));
    const int right = toPixels(std::max(m_x1, m_x2));
    const int bottom = toPixels(std::max(m_y1, m_y2));
    setGeometry(left, top, right - left + m_penWidth, bottom - top + m_penWidth);
    update();
}

void Line::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(m_color, m_penWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const QPoint origin = pos();
    const double half = m_penWidth / 2.0;
    const QPointF a(toPixels(m_x1) - origin.x() + half, toPixels(m_y1) - origin.y() + half);
    const QPointF b(toPixels(m_x2) - origin.x() + half, toPixels(m_y2) - origin.y() + half);
    painter.drawLine(a, b);
}

} // namespace vellicor::ui
