#pragma once

#include <QStringList>

namespace vellicor {

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool next = false; // change to the next picture now
    bool show = false; // bring the main window forward
    QString error;     // for Action::Error
};

// Reads the program's options from the whole command line, before the
// application object exists: Qt's own options (-platform, -display, -style
// and the like) are accepted and left for it.
CommandLine parseCommandLine(const QStringList &arguments);

// The usage text of --help.
QString usageText();

} // namespace vellicor
