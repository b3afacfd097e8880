#pragma once

#include <QString>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// Reads the delay settings and the picture folder, points the main window at
// the folder and makes the first change. A stored delay the rotation cannot
// count down is replaced by 2, and a missing folder by the folder box's (or
// the home folder), in memory only: the file keeps the user's values, and the
// missing folder is watched for and taken up again when it returns.
void StartRotation(Program &program);

// The missing picture folder is there again: the rotation goes back to it.
void FolderReturned(Program &program, const QString &folder);

// The user chose another folder: the missing one is no longer waited for.
void ForgetMissingFolder(Program &program);

// Makes the due change (Countdown at -1): the next picture, in list order or
// at random, skipping excluded names, becomes the wallpaper. With no change
// due it only updates the no-pictures notice.
void ChangeWallpaper(Program &program);

// The change-now button (inWindow), the tray's Next or --next: the next
// entry of the list, at once.
void ChangeToNextPicture(Program &program, bool inWindow = true);

// Counts one tick off and redraws the countdown; marks a change due at the end.
void UpdateCountdown(Program &program);

// The main window's timer tick.
void Timer1_Timer(Program &program);

// A double-click on a picture: it becomes the wallpaper at once.
void File1_DblClick(Program &program);

// The order menus: 1 list order, 0 random order.
void SetWallpaperOrder(Program &program, int order);

} // namespace vellicor::rotation
