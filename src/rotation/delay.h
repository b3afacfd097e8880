#pragma once

#include <QString>
#include <optional>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// The four lines of the timer settings file, taken apart.
struct DelaySettings {
    QString delayValue; // line 1, as text
    QString folder;     // line 2
    QString delayUnit;  // line 4: "1" minutes, other values seconds
    qint16 delayTicks = 0; // line 1's value rounded half to even
};

// Reads the timer settings file; nullopt when it is missing, shorter than four
// lines, or its delay does not fit a 16-bit signed integer.
std::optional<DelaySettings> readDelaySettings(const QString &timerFile);

// The delay line's value rounded half to even; nullopt when it does not fit 16 bits.
std::optional<qint16> delayTicksOf(const QString &delayValue);

// Sets TimerFile and reads DelayValue and DelayUnit, repairing the file.
void LoadTimerSettings(Program &program);

// Fills the delay and unit lists and shows DelayValue in the delay list.
void FillDelayLists(Program &program);

// Saves the delay, folder and unit; with a mode other than 1 also restarts
// the rotation with them at once. A delay that does not fit keeps the
// previous settings.
void ApplyDelay(Program &program, int mode);

// Any choice in the unit list switches between minutes and seconds.
void ToggleDelayUnit(Program &program);

} // namespace vellicor::rotation
