#pragma once

#include "desktops/wallpaper.h"

#include <QString>
#include <optional>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// The option "A Different Picture On Each Monitor" as monitors.txt in the
// data folder holds it: on only for a first line of 1; a file missing or
// damaged reads as off.
bool readPicturePerMonitor(const QString &dataFolder);

// Reads the option into the rotation; at start.
void LoadPicturePerMonitor(Program &program);

// The monitors to set a picture each on for the next change: the option is
// on, the desktop can and more than one monitor is connected now. Otherwise
// nullopt, and the change sets one picture as without the option.
std::optional<platform::WallpaperSetter::Monitors> MonitorsForEachPicture(Program &program);

// The menu item follows the option and what the desktop can do now: it is
// disabled, its tool tip saying why, with one monitor or on a desktop that
// holds one picture for all monitors.
void ShowPicturePerMonitorItem(Program &program);

// The user checked or cleared the menu item: the option is stored (by an
// atomic write of the whole file) and applies from the next change.
void SetPicturePerMonitor(Program &program, bool on);

} // namespace vellicor::rotation
