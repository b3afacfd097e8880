#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vellicor::platform {

// What a finished run of a desktop's tool left.
struct ToolResult {
    bool ok = false;     // started, ended normally, exit code 0
    QByteArray output;   // standard output
    QString error;       // why not ok, for the user: standard error, or how it failed
};

// Runs a program with its arguments as they are: no shell sees them, so a
// path with blanks, quotes, "$(...)" or a leading dash stays one argument.
// Waits at most timeoutMs, then ends the program. Safe on any thread that
// may run QProcess (a QThread).
ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs = 10000);

// Whether a program of this name is in PATH.
bool toolInPath(const QString &program);

} // namespace vellicor::platform
