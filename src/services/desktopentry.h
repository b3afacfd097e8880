#pragma once

#include <QByteArray>
#include <QString>

namespace vellicor::services {

// Whether a program path can be written into a desktop entry: no control
// characters other than tab and line ends, which the format cannot carry,
// and not both '%' and '=' (see desktopExecValue).
bool fitsDesktopEntry(const QString &programPath);

// The Exec value that starts the program at this absolute path with no
// arguments: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes and '%' doubled, then escaped once more
// as every string value is. A path holding '%' follows "env ", so that
// launchers that look for the program before undoing the "%%" start it too.
// The path must fit a desktop entry.
QString desktopExecValue(const QString &programPath);

// Any text as a string value of a desktop entry: backslashes doubled, tab and
// line ends written as escapes.
QString desktopStringValue(const QString &text);

// The whole autostart entry that starts the program at this path at log-in,
// lines ended by LF, in UTF-8.
QByteArray autostartEntry(const QString &programPath);

} // namespace vellicor::services
