#pragma once

#include <QString>

namespace vellicor {
class Program;
}

// The history logs of the file actions, in the data folder: one per kind of
// action, appended an entry at a time, and the position of the picture last
// acted on.
namespace vellicor::browse {

enum class HistoryKind { Rename = 1, Delete = 2, Edit = 3 };

// The log's path in the data folder.
QString historyLog(const Program &program, HistoryKind kind);

// A date and time as the logs write them: the system's short date, a blank,
// its long time.
QString historyStamp(const Program &program);

// Append one entry each (OldPath, and NewPath for a rename). An empty result
// means written; otherwise the failure in words for the user, naming the log.
QString LogRenamedFile(Program &program);
QString LogDeletedFile(Program &program);
QString LogEditedFile(Program &program);

// Replaces the last-file record with the list position; reports as the loggers.
QString SaveLastHistoryFile(Program &program, int position);

// Reverses the log's lines (blank lines dropped, every byte of the others
// kept) on a worker thread, then opens it in the text editor; "NO HISTORY"
// when it is missing or empty, a box of its own when it is too large to view
// or not a regular file.
void ViewHistoryFile(Program &program, HistoryKind kind);

// Highlights, and so previews, the recorded position in the main window's
// list (sourceWindow 1) or the slide-show window's (any other), and names
// the picture; "NOTHING SAVED" when there is nothing to show.
void ViewLastHistoryFile(Program &program, int sourceWindow);

} // namespace vellicor::browse
