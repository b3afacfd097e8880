#pragma once

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// Reads the delay settings and the picture folder, points the main window at
// the folder and makes the first change. Falls back to a delay of 2 seconds in
// the folder box's folder, and to the no-pictures notice when that fails too.
void StartRotation(Program &program);

// Makes the due change (Countdown at -1): the next picture, in list order or
// at random, skipping excluded names, becomes the wallpaper. With no change
// due it only updates the no-pictures notice.
void ChangeWallpaper(Program &program);

// The change-now button: the next entry of the list, at once.
void ChangeToNextPicture(Program &program);

// Counts one tick off and redraws the countdown; marks a change due at the end.
void UpdateCountdown(Program &program);

// The main window's timer tick.
void Timer1_Timer(Program &program);

// A double-click on a picture: it becomes the wallpaper at once.
void File1_DblClick(Program &program);

// The order menus: 1 list order, 0 random order.
void SetWallpaperOrder(Program &program, int order);

} // namespace vellicor::rotation
