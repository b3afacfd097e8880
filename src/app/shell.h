#pragma once

class QWidget;

namespace vellicor {
class Program;

// Adds the tray icon with the tip "Vellicor" and the main window's icon, and
// connects its clicks: left and double click restore the main window, right
// click only raises it.
void AddTrayIcon(Program &program);
void RemoveTrayIcon(Program &program);

// What start-up makes of the main window, in one request to the window
// manager: the very first start shows it, so that a new user sees where to
// begin; later starts leave it in the tray, or minimised in the task bar
// where there is no tray.
void ShowMainWindowAtStart(Program &program, bool firstStart);

// The main window in the normal state, shown and in front.
void RestoreMainWindow(Program &program);
// The main window in front, its state and visibility left as they are.
void RaiseMainWindow(Program &program);

// Shows one of the program's windows in front and not minimised (a
// maximised one stays maximised). A minimised window that is merely shown
// stays an icon, and the window that hides for it leaves nothing on screen.
void ShowInFront(Program &program, QWidget &window);

// A window other than the main one was closed by its close box. Where no
// tray icon leads back, the main window shows again: the program never runs
// on without a window to reach it by.
void SecondaryWindowClosed(Program &program);

// The next picture at once, asked for from outside the window (a second
// start with --next, the tray menu): as the change-now button, unless a box
// is open or the program is ending.
void ChangeToNextFromOutside(Program &program);

// A minimised main window hides, so that it is reached through its tray icon;
// where the desktop shows no tray icon it stays in the task bar instead.
void ApplyMinimiseRule(Program &program);

// Minimises every top-level window of the desktop.
void MinimizeAllWindows(Program &program);

// Saves the delay settings, folder and unit in force, once they have been read.
void SaveSettings(Program &program);

// Every way out: saves the delay settings, removes the tray icon and ends the
// program, from any nested event loop too. Runs once; later calls do nothing.
void ShutDown(Program &program);

// Turns SIGTERM, SIGINT and SIGHUP into a ShutDown on the window thread.
void InstallTerminationHandler(Program &program);

} // namespace vellicor
