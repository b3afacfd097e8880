#pragma once

#include "desktops/wallpaper.h"

#include <optional>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// Chooses the position of the next wallpaper from the stored position, the
// order and a pending manual pick, skipping within one pass the excluded
// pictures and those that cannot be set this turn (unreadable, still being
// written, their data ending early; told once, many in one note); nullopt
// when there is none, or when most of the folder's pictures have gone at
// once (RotationWork::folderEmptied is then set). p is the working
// position, to be stored once the change is made. Nothing is selected on
// the way.
std::optional<int> ChooseNextPicture(Program &program, int &p);

// Sets a picture on each monitor: in list order the next entries from the
// stored position, in random order the next ones of the random pass (all
// different), passing over what
// ChooseNextPicture passes over; a folder with fewer pictures than monitors
// shows them again from the first. Stores the position for the next change
// and returns the list position of the primary monitor's picture; nullopt,
// with nothing set, when no picture can be set. The exclude list is brought
// up to date by the caller.
std::optional<int> SetPictureOnEachMonitor(Program &program,
                                           const platform::WallpaperSetter::Monitors &monitors);

// Tells the wallpaper setter the pictures per monitor the next due change
// will most likely set, so it can decode them while the countdown runs: in
// list order the next entries; in random order the next ones of the random
// pass. Whether they can be read is left to the change.
void PrefetchEachMonitor(Program &program, const platform::WallpaperSetter::Monitors &monitors);

// The position after current in list order (the first after the last, or
// after none), passing over what ChooseNextPicture passes over; nullopt when
// no picture of the list can be set. The exclude list is brought up to date
// by the caller.
std::optional<int> NextListedPicture(Program &program, int current);

// Tells the wallpaper setter the picture the next due change will most
// likely set, so it can be decoded while the countdown runs: the next allowed
// one in list order; in random order the next of the random pass. The header
// probe is left to the change itself.
void PrefetchNextPicture(Program &program);

// Stores the rotation position; while the file cannot be written it is kept
// in memory, so the rotation still moves on, and the user is told once.
void WriteRotationIndex(Program &program, int p);

// Brings the exclude list up to date and tells once what the user should know.
void RefreshExcludeList(Program &program);

} // namespace vellicor::rotation
