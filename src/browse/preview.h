#pragma once

namespace vellicor {
class Program;
}

namespace vellicor::browse {

// The main window's folder change: refills the file list and the folder box
// and shows the no-pictures label of the main window when the list is empty.
void FolderChange(Program &program);

// Previews the highlighted picture of the main window (the last one when none
// is highlighted) and shows its header information.
void PreviewPicture(Program &program);

// Probes the current picture into the main (or slide-show) window's
// information label; returns 1 after the "BAD PICTURE" message, else 0.
int ShowImageInfo(Program &program);
int ShowSlideImageInfo(Program &program);

// The main window's Refresh, Open Current Folder, Clipboard and Exclude Files.
void RefreshFileList(Program &program);
void OpenCurrentFolder(Program &program);
void SaveToClipboard(Program &program);
void EditExcludeFile(Program &program);

} // namespace vellicor::browse
