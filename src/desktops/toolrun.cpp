/*
 * Runs a desktop's tool as a child process with no shell and folds every way the run can end into
 * one ToolResult: not started, timed out, crashed, a non-zero exit, or success with its standard
 * output. It also answers whether a program can be found in PATH.
 */
#include "toolrun.h"

#include <QProcess>
#include <QStandardPaths>

namespace vellicor::platform {

ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.error = QStringLiteral("%1 could not be started (%2)").arg(program, process.errorString());
        return result;
    }
    // Closing the tool's standard input means a tool that reads it sees end of file at once,
    // instead of waiting out the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // The killed process is waited for again, so it has ended before the result is returned.
        process.kill();
        process.waitForFinished();
        // Whole seconds by integer division: 10000 ms reads as "10 seconds".
        result.error = QStringLiteral("%1 did not answer within %2 seconds")
                           .arg(program)
                           .arg(timeoutMs / 1000);
        return result;
    }
    result.output = process.readAllStandardOutput();
    const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral("%1 crashed").arg(program);
    } else if (process.exitCode() != 0) {
        // Trimmed standard error is the message whenever it holds any text; only a silent tool
        // gets the generic text, such as "xfconf-query ended with code 1".
        result.error = stderrText.isEmpty()
                           ? QStringLiteral("%1 ended with code %2").arg(program).arg(process.exitCode())
                           : stderrText;
    } else {
        result.ok = true;
    }
    return result;
}

bool toolInPath(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace vellicor::platform
