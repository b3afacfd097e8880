#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellicor::platform::proc {

// What /proc tells of this user's processes: the one reader of its files for
// the desktops that look for a program of theirs (swaybg, sway, xfdesktop,
// pcmanfm-qt) or watch one work.

// What /proc/<pid>/stat says of a process.
struct Stat {
    char state = '?';         // 'R' running, 'S' asleep, 'Z' zombie, ...
    qulonglong startTime = 0; // clock ticks after boot: tells it from a later one with its number
    qulonglong cpuTicks = 0;  // user and system time
};

std::optional<Stat> stat(qint64 pid);

// A process told apart from a later one with the same number.
struct Started {
    qint64 pid = 0;
    qulonglong startTime = 0; // 0: not known, any start matches
};

// Running, and the same process as when it was noted. A zombie is not
// running: where nothing reaps the orphans, it stays listed.
bool running(const Started &p);

// The program name the kernel keeps (at most 15 bytes).
QByteArray name(qint64 pid);

// The command line, one entry an argument; empty when it cannot be read.
QList<QByteArray> arguments(qint64 pid);

// A variable of the environment the process started with; nullopt when the
// environment cannot be read (another user's process), an empty value when
// the variable is not set.
std::optional<QByteArray> environmentValue(qint64 pid, const QByteArray &variable);

// The bytes the process has read so far through read() and its kin
// ("rchar"); nullopt when it cannot be told.
std::optional<qulonglong> bytesRead(qint64 pid);

// The files the process has open now, by the names they were opened under
// (as far as the kernel still knows them); empty when it cannot be told.
QStringList openFiles(qint64 pid);

// The running processes of this user with that program name.
QList<qint64> ownProcessesNamed(const QByteArray &name);

// A running program of this user, as /proc shows it.
struct UserProcess {
    qint64 pid = 0;
    QStringList arguments;      // argv, the program first
    double secondsRunning = -1; // since it started; -1 when not known
};

// The processes of this user and this session whose program (the file name
// of argv[0]) is named so: "xfdesktop", "pcmanfm-qt". A process started on
// another display (another session of the same user) is not one of them.
// procRoot is where the process folders are; tests give a folder of their own.
QList<UserProcess> userProcessesNamed(const QString &program,
                                      const QString &procRoot = QStringLiteral("/proc"));

} // namespace vellicor::platform::proc
