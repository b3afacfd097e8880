#include "userprocesses.h"

#include "state/posixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::platform {

namespace {

constexpr qint64 SmallFile = 64 * 1024;

std::optional<QByteArray> readSmall(const QString &path)
{
    return posixfile::readFile(QFile::encodeName(path), SmallFile);
}

// Seconds since the process started: its start in clock ticks after boot
// (the 22nd field of stat, counted after the name in parentheses, which may
// hold blanks) against the time since boot.
double secondsRunning(const QString &folder, const QString &procRoot)
{
    const std::optional<QByteArray> stat = readSmall(folder + QStringLiteral("/stat"));
    const std::optional<QByteArray> uptime = readSmall(procRoot + QStringLiteral("/uptime"));
    if (!stat || !uptime)
        return -1;
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return -1;
    // After ") " come the fields from the 3rd on; the start is the 22nd.
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    bool startOk = false;
    bool upOk = false;
    const double startTicks = fields.value(22 - 3).toDouble(&startOk);
    const double up = uptime->split(' ').value(0).trimmed().toDouble(&upOk);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!startOk || !upOk || ticksPerSecond <= 0)
        return -1;
    return std::max(0.0, up - startTicks / double(ticksPerSecond));
}

// ":0.0" and ":0" are the same display.
QByteArray displayName(QByteArray value)
{
    const qsizetype colon = value.lastIndexOf(':');
    const qsizetype dot = value.lastIndexOf('.');
    if (colon >= 0 && dot > colon)
        value.truncate(dot);
    return value;
}

// Whether the process was started in this session: its DISPLAY and
// WAYLAND_DISPLAY, where it has them, are ours. A process whose environment
// cannot be read counts as ours.
bool inThisSession(const QString &folder)
{
    const std::optional<QByteArray> environment = readSmall(folder + QStringLiteral("/environ"));
    if (!environment)
        return true;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QByteArray ours = qgetenv(name);
        const QByteArray prefix = QByteArray(name) + '=';
        for (const QByteArray &variable : environment->split('\0')) {
            if (variable.startsWith(prefix) && !ours.isEmpty() &&
                displayName(variable.mid(prefix.size())) != displayName(ours))
                return false;
        }
    }
    return true;
}

} // namespace

QList<UserProcess> userProcessesNamed(const QString &program, const QString &procRoot)
{
    QList<UserProcess> found;
    const QDir proc(procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString folder = proc.filePath(entry);
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != getuid())
            continue;
        const std::optional<QByteArray> cmdline = readSmall(folder + QStringLiteral("/cmdline"));
        if (!cmdline || cmdline->isEmpty())
            continue; // a kernel thread, or a process that is ending
        QStringList arguments;
        for (const QByteArray &argument :
             cmdline->chopped(cmdline->endsWith('\0') ? 1 : 0).split('\0'))
            arguments.append(QFile::decodeName(argument));
        if (QFileInfo(arguments.value(0)).fileName() != program || !inThisSession(folder))
            continue;
        found.append({pid, arguments, secondsRunning(folder, procRoot)});
    }
    return found;
}

} // namespace vellicor::platform
