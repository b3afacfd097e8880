#pragma once

#include <QString>

class QUrl;

namespace vellicor {
class Program;

// Hand a file, a folder or a web page to the desktop, without waiting for the
// program that opens it. When no opener could be started, a box says what
// could not be opened and which package provides the opener. Each returns
// true once the hand-off succeeded.

// A picture in its associated program, or a folder in the file manager.
bool OpenPath(Program &program, const QString &path);
// A plain-text file in the desktop's text editor.
bool OpenTextFile(Program &program, const QString &path);
// A web page in the default browser.
bool OpenUrl(Program &program, const QUrl &url);

} // namespace vellicor
