#include "procinfo.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vellicor::platform::proc {

namespace {

QByteArray readProcFile(qint64 pid, const char *entry, bool *ok = nullptr)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
    const bool opened = pid > 0 && file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    // Files of /proc report no size: read until the end.
    return opened ? file.readAll() : QByteArray();
}

} // namespace

std::optional<Stat> stat(qint64 pid)
{
    const QByteArray line = readProcFile(pid, "stat");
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

bool running(const Started &p)
{
    const auto s = stat(p.pid);
    return s && s->state != 'Z' && s->state != 'X' &&
           (p.startTime == 0 || s->startTime == p.startTime);
}

QByteArray name(qint64 pid) { return readProcFile(pid, "comm").trimmed(); }

QList<QByteArray> arguments(qint64 pid)
{
    QByteArray line = readProcFile(pid, "cmdline");
    if (line.endsWith('\0'))
        line.chop(1);
    return line.isEmpty() ? QList<QByteArray>() : line.split('\0');
}

std::optional<QByteArray> environmentValue(qint64 pid, const QByteArray &variable)
{
    bool ok = false;
    const QByteArray all = readProcFile(pid, "environ", &ok);
    if (!ok)
        return std::nullopt;
    const QByteArray prefix = variable + '=';
    for (const QByteArray &entry : all.split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return QByteArray();
}

std::optional<qulonglong> bytesRead(qint64 pid)
{
    for (const QByteArray &line : readProcFile(pid, "io").split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toULongLong();
    }
    return std::nullopt;
}

QList<qint64> ownProcessesNamed(const QByteArray &wanted)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        struct stat info {};
        if (!number ||
            ::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0 ||
            info.st_uid != ::getuid())
            continue;
        if (name(pid) == wanted && running({pid, 0}))
            found.append(pid);
    }
    return found;
}

} // namespace vellicor::platform::proc
