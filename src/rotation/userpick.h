#pragma once

#include <QString>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// The user works with a picture of the file list: the list has the focus in
// the active window, or a picture was clicked or keyed to within the last
// delay. A change made meanwhile by the timer, or from outside the window,
// sets the wallpaper and names it in the caption but leaves the selection
// (and so the preview and the file actions) on the user's picture.
bool SelectionHeldByUser(Program &program);

// The file list's selection moved, by the user's click or key or from code:
// the caption names the selected picture again.
void SelectionMoved(Program &program, bool byUser);

// A picture picked by hand (a double click, Enter) that the rotation would
// pass over (unreadable, cut short, still being written) is not handed to
// the desktop either: every monitor keeps its picture, and the user, who
// asked for it, is told why in a box at once. True when it can be set.
bool PickedPictureUsable(Program &program, const QString &path);

} // namespace vellicor::rotation
