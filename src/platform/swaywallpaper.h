#pragma once

#include "wallpaperworker.h"

#include <QString>

// The wallpaper on Sway, through its IPC: "output * bg <picture> fill" sets
// the background of every output, over the one Sway's configuration names,
// and Sway itself runs the one swaybg that draws it, ending the one before.
// A swaybg this program starts on its own would stay under the one Sway
// started first.
namespace vellicor::platform::sway {

// Tells Sway to show the picture (an absolute path) on every output.
WallpaperOutcome setBackground(const QString &socket, const QString &path);

// Waits until the swaybg that Sway runs shows the picture on every output,
// as its arguments tell; a failure names what shows instead.
WallpaperOutcome readBack(const QString &socket, const QString &path);

// "The wallpaper could not be set on Sway: " and what.
QString failure(const QString &what);

} // namespace vellicor::platform::sway
