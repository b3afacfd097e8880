#include "procinfo.h"

#include "state/posixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::platform::proc {

namespace {

const QString ProcRoot = QStringLiteral("/proc");

// Files of /proc report no size; they are read up to this many bytes, more
// than a command line and its environment may take (a quarter of the stack
// limit, 2 MiB by default). A test's folder may hold anything: posixfile
// opens neither a FIFO nor a device.
constexpr qint64 MaxProcFile = 4 * 1024 * 1024;

std::optional<QByteArray> readEntry(const QString &root, qint64 pid, const char *entry)
{
    if (pid <= 0)
        return std::nullopt;
    return posixfile::readFile(
        QFile::encodeName(QStringLiteral("%1/%2/%3").arg(root).arg(pid).arg(QLatin1String(entry))),
        MaxProcFile);
}

std::optional<Stat> statIn(const QString &root, qint64 pid)
{
    const QByteArray line = readEntry(root, pid, "stat").value_or(QByteArray());
    // The name in parentheses may hold blanks; the fields follow the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    // Fields 3 (state), 14 and 15 (user and system time), 22 (start time) of
    // the line, counted from 1.
    return Stat{fields[0].isEmpty() ? '?' : fields[0][0], fields[19].toULongLong(),
                fields[11].toULongLong() + fields[12].toULongLong()};
}

QList<QByteArray> argumentsIn(const QString &root, qint64 pid)
{
    QByteArray line = readEntry(root, pid, "cmdline").value_or(QByteArray());
    if (line.endsWith('\0'))
        line.chop(1);
    return line.isEmpty() ? QList<QByteArray>() : line.split('\0');
}

// The numbers of the process folders this user owns.
QList<qint64> ownProcessIds(const QString &root)
{
    QList<qint64> found;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        struct stat info {};
        if (number && pid > 0 &&
            ::stat(QFile::encodeName(root + u'/' + entry).constData(), &info) == 0 &&
            info.st_uid == ::getuid())
            found.append(pid);
    }
    return found;
}

// Seconds since the process started: its start in clock ticks after boot
// against the time since boot.
double secondsRunning(const QString &root, qint64 pid)
{
    const std::optional<Stat> s = statIn(root, pid);
    const std::optional<QByteArray> uptime =
        posixfile::readFile(QFile::encodeName(root + QStringLiteral("/uptime")), MaxProcFile);
    if (!s || !uptime)
        return -1;
    bool upOk = false;
    const double up = uptime->split(' ').value(0).trimmed().toDouble(&upOk);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!upOk || ticksPerSecond <= 0)
        return -1;
    return std::max(0.0, up - double(s->startTime) / double(ticksPerSecond));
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
bool inThisSession(const QString &root, qint64 pid)
{
    const std::optional<QByteArray> environment = readEntry(root, pid, "environ");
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

std::optional<Stat> stat(qint64 pid)
{
    return statIn(ProcRoot, pid);
}

bool running(const Started &p)
{
    const auto s = stat(p.pid);
    return s && s->state != 'Z' && s->state != 'X' &&
           (p.startTime == 0 || s->startTime == p.startTime);
}

QByteArray name(qint64 pid)
{
    return readEntry(ProcRoot, pid, "comm").value_or(QByteArray()).trimmed();
}

QList<QByteArray> arguments(qint64 pid)
{
    return argumentsIn(ProcRoot, pid);
}

std::optional<QByteArray> environmentValue(qint64 pid, const QByteArray &variable)
{
    const std::optional<QByteArray> all = readEntry(ProcRoot, pid, "environ");
    if (!all)
        return std::nullopt;
    const QByteArray prefix = variable + '=';
    for (const QByteArray &entry : all->split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return QByteArray();
}

std::optional<qulonglong> bytesRead(qint64 pid)
{
    for (const QByteArray &line :
         readEntry(ProcRoot, pid, "io").value_or(QByteArray()).split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toULongLong();
    }
    return std::nullopt;
}

QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QString folder = QStringLiteral("%1/%2/fd").arg(ProcRoot).arg(pid);
    for (const QString &fd :
         QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(folder + u'/' + fd);
        if (target.startsWith(u'/'))
            files.append(target);
    }
    return files;
}

QList<qint64> ownProcessesNamed(const QByteArray &wanted)
{
    QList<qint64> found;
    for (const qint64 pid : ownProcessIds(ProcRoot)) {
        if (name(pid) == wanted && running({pid, 0}))
            found.append(pid);
    }
    return found;
}

QList<UserProcess> userProcessesNamed(const QString &program, const QString &procRoot)
{
    QList<UserProcess> found;
    for (const qint64 pid : ownProcessIds(procRoot)) {
        const QList<QByteArray> raw = argumentsIn(procRoot, pid);
        if (raw.isEmpty())
            continue; // a kernel thread, or a process that is ending
        QStringList arguments;
        for (const QByteArray &argument : raw)
            arguments.append(QFile::decodeName(argument));
        if (QFileInfo(arguments.value(0)).fileName() != program || !inThisSession(procRoot, pid))
            continue;
        found.append({pid, arguments, secondsRunning(procRoot, pid)});
    }
    return found;
}

} // namespace vellicor::platform::proc
