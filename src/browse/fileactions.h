#pragma once

namespace vellicor {
class Program;
}

namespace vellicor::browse {

// What a file action asks for: the character codes of R, D, E and F; any
// other value asks with the numbered menu.
enum ActionCode { AskWithMenu = 0, Rename = 82, Delete = 68, Edit = 69, Exclude = 70 };

// Renames, deletes, edits or excludes the picture highlighted in the main
// window's list (sourceWindow 1) or the slide-show window's (any other):
// asks first, logs what was done, refreshes the lists and, from the main
// window, changes the wallpaper at once. The main window's rotation timer is
// off while it runs and on again on every way out. An action acts on the
// file that was highlighted when it began, and only while that file is still
// there: one replaced or gone meanwhile is told and left alone.
void FileActions(Program &program, int actionCode, int sourceWindow);

} // namespace vellicor::browse
