#pragma once

#include "pictures/picturestyle.h"

#include <QString>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// The picture style and the colour of its bands as PictureStyle.txt in the
// data folder holds them: the style's name ("Fill") on the first line, the
// colour as #rrggbb on the second. A file missing or damaged reads as Fill
// on black; a damaged colour alone as black.
platform::PictureLook readPictureLook(const QString &dataFolder);

// Reads the look into the wallpaper setter; at start. "Span" spreads one
// picture over all monitors, so a stored picture per monitor is left off
// while it is chosen.
void LoadPictureLook(Program &program);

// The style menu shows the style in use checked; a style the desktop cannot
// show is disabled, its tool tip saying why.
void ShowPictureStyleItems(Program &program);

// The user chose a style: it is stored (by an atomic write of the whole
// file) and the pictures on screen are set again in it at once. "Span"
// clears a picture per monitor.
void SetPictureStyle(Program &program, platform::PictureStyle style);

// The user chose "Background Colour…": the colour box starts from the colour
// in use; a colour chosen is stored and shown at once.
void ChooseBackgroundColour(Program &program);

// A picture per monitor was chosen: "Span" gives way to "Fill", stored.
void LeaveSpan(Program &program);

} // namespace vellicor::rotation
