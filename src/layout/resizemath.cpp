/*
 * Records the first size of each window and of each of its controls, then scales them by whole
 * percentages as the window's size changes. storeRect and storeLine fill a record with unparked
 * values, scalePercent turns the current size into a ratio, and scaledRect or scaledLine multiply
 * the record by it. An end that is parked now is parked again. toTwips and toPixels convert
 * between the two units at 15 twips to a pixel.
 */
#include "resizemath.h"

#include "state/textfile.h"

#include <cmath>

namespace vellicor::layout {

namespace {

// A value scaled for a control that is parked now is parked again.
int keepParked(int scaled, int current)
{
    // For example, a scaled value of 1500 for a control now at -73500 gives 1500 - 75000 = -73500,
    // so it stays out of sight.
    return current < 0 ? scaled - ParkingOffset : scaled;
}

} // namespace

int UnparkedLeft(int v)
{
    // For example, -73500 gives 1500; zero or any positive value is returned unchanged.
    return v < 0 ? v + ParkingOffset : v;
}

std::optional<int> scalePercent(double scaleSize, int recordedSize)
{
    if (recordedSize <= 0)
        return std::nullopt;
    // For example, a scale size of 9037.6 against a recorded 6000 gives 903760 / 6000, which is
    // 150 after integer division.
    const auto hundredfold = qint64(textfile::roundHalfEven(scaleSize * 100.0));
    return int(hundredfold / recordedSize);
}

int scaleTwips(int value, int percent)
{
    // 64 bits so that a parked value times a large percentage cannot overflow;
    // integer division truncates toward zero, negative products included.
    return int(qint64(value) * percent / 100);
}

WindowRecord recordWindow(const QString &name, double scaleWidth, double scaleHeight)
{
    return {name, int(textfile::roundHalfEven(scaleWidth)),
            int(textfile::roundHalfEven(scaleHeight))};
}

void storeRect(ControlRecord &record, const TwipRect &current)
{
    record.top = current.top;
    record.left = UnparkedLeft(current.left);
    record.height = current.height;
    record.width = current.width;
}

void storeLine(ControlRecord &record, const TwipLine &current)
{
    record.top = current.y1;
    record.left = UnparkedLeft(current.x1);
    // Y2 goes in the height's place and X2 in the width's, so X2 is unparked like X1.
    record.height = current.y2;
    record.width = UnparkedLeft(current.x2);
}

TwipRect scaledRect(const ControlRecord &record, int px, int py, int currentLeft)
{
    return {keepParked(scaleTwips(record.left, px), currentLeft), scaleTwips(record.top, py),
            scaleTwips(record.width, px), scaleTwips(record.height, py)};
}

TwipLine scaledLine(const ControlRecord &record, int px, int py, int currentX1, int currentX2)
{
    return {keepParked(scaleTwips(record.left, px), currentX1), scaleTwips(record.top, py),
            keepParked(scaleTwips(record.width, px), currentX2), scaleTwips(record.height, py)};
}

TwipRect toTwips(const QRect &pixels)
{
    return {pixels.x() * TwipsPerPixel, pixels.y() * TwipsPerPixel, pixels.width() * TwipsPerPixel,
            pixels.height() * TwipsPerPixel};
}

int toPixels(int twips)
{
    // For example, 22 twips is 1.47 pixels, which becomes 1; std::lround rounds an exact half away
    // from zero.
    return int(std::lround(double(twips) / TwipsPerPixel));
}

QRect toPixels(const TwipRect &twips)
{
    return {toPixels(twips.left), toPixels(twips.top), toPixels(twips.width),
            toPixels(twips.height)};
}

} // namespace vellicor::layout
