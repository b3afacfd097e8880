#pragma once

#include <QString>

namespace vellicor {
class Program;
}

namespace vellicor::services {

// The folder of the desktop's autostart entries: $XDG_CONFIG_HOME/autostart,
// or ~/.config/autostart when XDG_CONFIG_HOME is unset or not absolute.
QString autostartFolder();

// Asks whether Vellicor should start at every log-in and, on Yes, puts it
// there with PutInStartupFolder.
void OfferStartupFolder(Program &program);

// Writes the autostart entry "Vellicor.desktop" for the running executable,
// unless one can be read there already; then offers to open the folder. An
// entry that cannot be written, or anything but a regular file at its path
// (left as it is), is told in a box and nothing else happens.
void PutInStartupFolder(Program &program);

} // namespace vellicor::services
