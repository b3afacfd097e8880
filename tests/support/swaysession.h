#pragma once

// A headless Sway of the test's own, with two outputs drawn by the pixman
// renderer: what is on them is read back with grim. It runs with a runtime
// folder of its own, so that its sockets are the only ones there, and it
// ends with the test process even when the test crashes.

#include "desktops/procinfo.h"
#include "desktops/swayipc.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <optional>
#include <sys/prctl.h>
#include <csignal>

namespace vellicor::test {

// Every process of a session carries this variable, with the session's
// folder as its value, so that the test counts only its own.
inline const char sessionMark[] = "VELLICOR_TEST_SWAY";

class SwaySession {
public:
    static constexpr int Patience = 15000; // ms; CI machines are slow and busy

    // The folder must exist; the session keeps its files there.
    SwaySession(const QString &folder, const QByteArray &config) : m_folder(folder)
    {
        const QString runtime = m_folder + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile configFile(m_folder + QStringLiteral("/config"));
        if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config) != config.size()) {
            m_problem = QStringLiteral("cannot write the Sway configuration");
            return;
        }
        configFile.close();

        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
        m_sway.setProcessEnvironment(env);
        m_sway.setWorkingDirectory(m_folder);
        m_sway.setStandardOutputFile(m_folder + QStringLiteral("/sway.log"));
        m_sway.setStandardErrorFile(m_folder + QStringLiteral("/sway.log"));
        m_sway.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_sway.start(QStringLiteral("sway"), {QStringLiteral("-c"), configFile.fileName()});
        if (!m_sway.waitForStarted(Patience)) {
            m_problem = QStringLiteral("sway did not start: %1").arg(m_sway.errorString());
            return;
        }
        const QDeadlineTimer deadline(Patience);
        while (m_problem.isEmpty() && outputs().size() < 2) {
            if (m_sway.state() == QProcess::NotRunning)
                m_problem = QStringLiteral("sway ended at once:\n") + log();
            else if (deadline.hasExpired())
                m_problem = QStringLiteral("sway showed no two outputs in time:\n") + log();
            else
                QThread::msleep(50);
        }
    }
    ~SwaySession()
    {
        m_sway.terminate();
        if (!m_sway.waitForFinished(Patience))
            m_sway.kill();
        m_sway.waitForFinished(Patience);
    }
    SwaySession(const SwaySession &) = delete;
    SwaySession &operator=(const SwaySession &) = delete;

    // Why the session did not start; empty when it did.
    QString problem() const { return m_problem; }
    QString log() const
    {
        QFile file(m_folder + QStringLiteral("/sway.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000))
                                              : QString();
    }
    QString runtimeFolder() const { return m_folder + QStringLiteral("/run"); }

    // Its sockets, found in its runtime folder.
    QString ipcSocket() const { return socketNamed(QStringLiteral("sway-ipc.*.sock")); }
    QString waylandSocket() const { return socketNamed(QStringLiteral("wayland-?")); }

    // What a client of this Sway runs with.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QFileInfo(waylandSocket()).fileName());
        env.insert(QStringLiteral("SWAYSOCK"), ipcSocket());
        return env;
    }

    // A reply of Sway's IPC, parsed; null when there is none.
    QJsonDocument ask(quint32 type, const QByteArray &payload = {}) const
    {
        const QString socket = ipcSocket();
        if (socket.isEmpty())
            return {};
        const auto answer =
            platform::sway::request(socket, platform::sway::Message(type), payload, Patience);
        return answer.ok ? QJsonDocument::fromJson(answer.payload) : QJsonDocument();
    }
    bool run(const QByteArray &command) const
    {
        const QJsonArray results = ask(0, command).array();
        return !results.isEmpty() && results[0].toObject().value(u"success").toBool();
    }

    // The names of the active outputs.
    QStringList outputs() const
    {
        QStringList names;
        for (const QJsonValue &o : ask(3).array()) {
            if (o.toObject().value(u"active").toBool())
                names.append(o.toObject().value(u"name").toString());
        }
        return names;
    }

    // The titles of the windows a process shows.
    QStringList windowsOf(qint64 pid) const
    {
        QStringList titles;
        collectWindows(ask(4).object(), pid, titles);
        return titles;
    }

    // The process whose window has Sway's focus; 0 for none.
    qint64 focusedPid() const { return focusedPidIn(ask(4).object()); }

    // What grim sees in the middle of an output. (Near the edges swaybg's
    // scaling blends a picture with the black around it.)
    std::optional<QRgb> colourOf(const QString &output) const
    {
        const QImage shot = shotOf(output);
        if (shot.isNull())
            return std::nullopt;
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }

    // What grim sees on an output; a null image when it could not look.
    QImage shotOf(const QString &output) const
    {
        QProcess grim;
        QProcessEnvironment env = clientEnvironment();
        grim.setProcessEnvironment(env);
        grim.start(QStringLiteral("grim"),
                   {QStringLiteral("-o"), output, QStringLiteral("-t"), QStringLiteral("ppm"),
                    QStringLiteral("-")});
        if (!grim.waitForFinished(Patience) || grim.exitCode() != 0)
            return {};
        return QImage::fromData(grim.readAllStandardOutput(), "PPM");
    }

    // The swaybg processes of this test still running: not zombies.
    static int swaybgCount(const QString &mark)
    {
        int count = 0;
        for (const qint64 pid : platform::proc::ownProcessesNamed("swaybg")) {
            if (platform::proc::environmentValue(pid, sessionMark) == mark.toLocal8Bit())
                ++count;
        }
        return count;
    }
    QString mark() const { return m_folder; }

private:
    QProcessEnvironment baseEnvironment() const
    {
        QProcessEnvironment env;
        const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
        // The sanitizers' settings too: the program built with them must
        // end as the test's own process does.
        for (const char *name : {"PATH", "HOME", "LANG", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            const QString key = QString::fromLatin1(name);
            if (outer.contains(key))
                env.insert(key, outer.value(key));
        }
        env.insert(QString::fromLatin1(sessionMark), mark());
        return env;
    }

    QString socketNamed(const QString &pattern) const
    {
        const QStringList found =
            QDir(runtimeFolder()).entryList({pattern}, QDir::System | QDir::Hidden);
        return found.size() == 1 ? runtimeFolder() + u'/' + found[0] : QString();
    }

    static qint64 focusedPidIn(const QJsonObject &node)
    {
        if (node.value(u"focused").toBool())
            return node.value(u"pid").toInteger();
        for (const char *list : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(list)).toArray()) {
                if (const qint64 pid = focusedPidIn(child.toObject()))
                    return pid;
            }
        }
        return 0;
    }

    static void collectWindows(const QJsonObject &node, qint64 pid, QStringList &titles)
    {
        if (node.value(u"pid").toInteger() == pid)
            titles.append(node.value(u"name").toString());
        for (const char *list : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(list)).toArray())
                collectWindows(child.toObject(), pid, titles);
        }
    }

    QString m_folder;
    QString m_problem;
    QProcess m_sway;
};

} // namespace vellicor::test
