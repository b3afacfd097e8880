#pragma once

#include <QRect>
#include <QString>
#include <optional>

// The arithmetic of the layout scaler, in whole twips (15 to a pixel).
namespace vellicor::layout {

inline constexpr int TwipsPerPixel = 15;
// How far a control is moved to the left to park it out of sight.
inline constexpr int ParkingOffset = 75000;
// A window whose top is this low or lower is left alone.
inline constexpr int LeaveAloneTop = 30000;

// A window as first recorded: its client size, rounded to whole twips.
struct WindowRecord {
    QString name;
    int width = 0;
    int height = 0;
};

// A control as first recorded. For a line the four numbers hold Y1, X1, Y2
// and X2 in the places of Top, Left, Height and Width. Left, X1 and X2 are
// kept unparked.
struct ControlRecord {
    QString name;
    int index = 0; // index within its control array, 0 when not in one
    QString windowName;
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TwipRect &, const TwipRect &) = default;
};

struct TwipLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const TwipLine &, const TwipLine &) = default;
};

// Where a parked horizontal value belongs: v + 75000 when v is negative, else v.
int UnparkedLeft(int v);

// The window's current scale size as a whole percentage of the recorded one:
// (scaleSize × 100, rounded half to even) div recorded. 100 at the recorded
// size; a change of less than one whole percent gives the same value.
// nullopt when the recorded size is 0 (or less) and cannot serve as divisor.
std::optional<int> scalePercent(double scaleSize, int recordedSize);

// value × percent div 100, truncated toward zero.
int scaleTwips(int value, int percent);

// A window's record: its client size in twips, rounded half to even.
WindowRecord recordWindow(const QString &name, double scaleWidth, double scaleHeight);

// Fills the four numbers of a record from a control's current rectangle.
void storeRect(ControlRecord &record, const TwipRect &current);
// Fills the four numbers of a record from a line's current end points.
void storeLine(ControlRecord &record, const TwipLine &current);

// The recorded rectangle scaled by px (Left, Width) and py (Top, Height). When
// the control is parked now (currentLeft negative) the result is parked too.
TwipRect scaledRect(const ControlRecord &record, int px, int py, int currentLeft);
// The recorded line scaled by px (X1, X2) and py (Y1, Y2); each X end stays
// parked when it is parked now.
TwipLine scaledLine(const ControlRecord &record, int px, int py, int currentX1, int currentX2);

// Pixels to twips, exactly.
TwipRect toTwips(const QRect &pixels);
// Twips to pixels, each number rounded to the nearest pixel.
QRect toPixels(const TwipRect &twips);
int toPixels(int twips);

} // namespace vellicor::layout
