#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vellicor::platform {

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

} // namespace vellicor::platform
