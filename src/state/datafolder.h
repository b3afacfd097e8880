#pragma once

#include <QString>

namespace vellicor {

struct Module1;
namespace platform {
class Dialogs;
}

// The data folder the program uses: $XDG_DATA_HOME/Vellicor, or
// ~/.local/share/Vellicor when XDG_DATA_HOME is unset or not absolute.
QString defaultDataFolder();

// True exactly when path names an existing folder (not a file).
bool FolderExists(const QString &path);

// Creates every missing folder along path, outermost first, skipping empty
// components (doubled or trailing separators). Returns whether the folder
// exists afterwards; never reports an error of its own.
bool CreateFolderPath(const QString &path);

// Establishes DataFolder from DefaultDataFolder and makes "FolderPath.txt" name
// it. While the folder cannot be created, or the file cannot be written, the
// "CREATION FAILURE" message is shown and the attempt repeated.
void InitDataFolder(Module1 &state, platform::Dialogs &dialogs);

} // namespace vellicor
