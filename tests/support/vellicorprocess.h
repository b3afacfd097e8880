#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QtTest>

namespace vellicor::test {

// The environment of a Vellicor started by a test: its own home, data,
// settings, runtime and temporary folders under root, no session bus, no
// desktop and no display (the offscreen platform) unless the test adds one.
inline QProcessEnvironment vellicorEnvironment(const QString &root, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "SESSION_MANAGER", "GSETTINGS_BACKEND"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *sub : {"home", "data", "config", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    // A bus address that leads nowhere: without one, libdbus would start a
    // bus of its own and leave it running.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    return env;
}

// How a run of the program ended.
struct VellicorRun {
    bool ended = false; // within the time given; else it was killed
    int status = -1;
    QString err; // its standard error
};

// Runs the program to its end while the test's event loop turns, so that a
// listener of the test's own takes connections meanwhile. One still running
// after `patienceMs` is killed.
inline VellicorRun runVellicor(const QProcessEnvironment &env, const QStringList &arguments,
                               int patienceMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELLICOR_BINARY), arguments);
    VellicorRun run;
    if (!process.waitForStarted(patienceMs))
        return run;
    const QDeadlineTimer deadline(patienceMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    run.ended = true;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace vellicor::test
