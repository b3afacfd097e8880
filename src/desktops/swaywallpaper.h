#pragma once

#include "wallpaperworker.h"

#include <QList>
#include <QRect>
#include <QString>
#include <utility>

// The wallpaper on Sway, through its IPC: "output * bg <picture> <mode> <colour>" sets
// the background of every output, over the one Sway's configuration names,
// and Sway itself runs the one swaybg that draws it, ending the one before.
// A swaybg this program starts on its own would stay under the one Sway
// started first.
namespace vellicor::platform::sway {

// How swaybg lays a picture: its mode ("fill", "fit", "stretch", "center",
// "tile") and the colour beside it ("#rrggbb").
struct Drawing {
    QByteArray mode = "fill";
    QByteArray colour = "#000000";
};

// Tells Sway to show the picture (an absolute path) on every output:
// "output * bg <picture> <mode> <colour>".
WallpaperOutcome setBackground(const QString &socket, const QString &path, const Drawing &drawing);

// Waits until the swaybg that Sway runs shows the picture on every output
// as drawing says, as its arguments tell; a failure names what shows instead.
WallpaperOutcome readBack(const QString &socket, const QString &path, const Drawing &drawing);

// An output that shows a picture, by Sway's name for it ("HDMI-A-1").
struct Output {
    QString name;
    QRect place;
};

// Sway's active outputs, left to right, then top to bottom; nothing when
// Sway cannot be asked.
QList<Output> activeOutputs(const QString &socket);

// A picture (an absolute path) for each output named.
using OutputPictures = QList<std::pair<QString, QString>>;

// Tells Sway to show each picture on its output: "output NAME bg PICTURE
// MODE COLOUR".
WallpaperOutcome setBackgrounds(const QString &socket, const OutputPictures &pictures,
                                const Drawing &drawing);

// Waits until the swaybg that Sway runs shows each picture on its output.
WallpaperOutcome readBack(const QString &socket, const OutputPictures &pictures,
                          const Drawing &drawing);

// "The wallpaper could not be set on Sway: " and what.
QString failure(const QString &what);

} // namespace vellicor::platform::sway
