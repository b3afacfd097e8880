#pragma once

// A private D-Bus session bus daemon, started with an environment of the
// test's choosing, which the services it starts on demand inherit (xfconfd
// keeps its settings under that XDG_CONFIG_HOME). Ended, with the services
// named by endAtStop, when it goes. Uses the D-Bus tools only, so a test
// without Qt D-Bus can have one.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace vellicor::test {

class BusDaemon {
public:
    static constexpr int Patience = 15000; // ms; CI machines are slow and busy

    BusDaemon() = default;
    BusDaemon(const BusDaemon &) = delete;
    BusDaemon &operator=(const BusDaemon &) = delete;
    ~BusDaemon() { stop(); }

    // What is missing here to run one; empty when nothing is.
    static QString missing()
    {
        for (const char *tool : {"dbus-daemon", "dbus-send"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed (package dbus)").arg(QLatin1String(tool));
        }
        return {};
    }

    // Starts the daemon; false with the reason in error() when it did not.
    bool start(QProcessEnvironment env)
    {
        // Where the daemon finds the files of the services it can start.
        env.insert(QStringLiteral("XDG_DATA_DIRS"),
                   env.value(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share")) +
                       QStringLiteral(":/usr/share"));
        QProcess daemon;
        daemon.setProcessEnvironment(env);
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"),
                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        // The parent exits once the forked daemon listens.
        if (!daemon.waitForFinished(Patience) || daemon.exitCode() != 0) {
            m_error = QStringLiteral("dbus-daemon did not start: ") +
                      QString::fromLocal8Bit(daemon.readAllStandardError());
            return false;
        }
        const QList<QByteArray> lines = daemon.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() != 2) {
            m_error = QStringLiteral("dbus-daemon printed no address and process id");
            return false;
        }
        m_address = QString::fromUtf8(lines[0].trimmed());
        m_pid = lines[1].trimmed().toLongLong();
        return true;
    }

    QString address() const { return m_address; }
    QString error() const { return m_error; }

    // The process id of a name's owner on the bus; 0 when it has none.
    qint64 ownerPid(const QString &name) const
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                    QStringLiteral("string:") + name});
        if (!send.waitForFinished(Patience) || send.exitCode() != 0)
            return 0;
        // "method return ...\n   uint32 1234"
        const QByteArray out = send.readAllStandardOutput();
        const qsizetype at = out.indexOf("uint32 ");
        return at < 0 ? 0 : out.mid(at + 7).trimmed().toLongLong();
    }

    // Ends the owner of a name and waits until the name is free and the
    // process has ended: a service may still write its files after it has
    // let go of its name, into folders its test is about to remove.
    bool endOwnerOf(const QString &name)
    {
        const qint64 pid = ownerPid(name);
        if (pid <= 0)
            return true;
        ::kill(pid_t(pid), SIGTERM);
        QDeadlineTimer deadline(Patience);
        while (ownerPid(name) == pid || isRunning(pid)) {
            if (deadline.hasExpired()) {
                ::kill(pid_t(pid), SIGKILL);
                m_error = QStringLiteral("%1 did not end").arg(name);
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    // A service the daemon may start, to be ended with it.
    void endAtStop(const QString &name) { m_services.append(name); }

    void stop()
    {
        if (m_pid <= 0)
            return;
        for (const QString &name : std::as_const(m_services))
            endOwnerOf(name);
        ::kill(pid_t(m_pid), SIGTERM);
        m_pid = 0;
    }

private:
    // The process is there and has not yet ended: the daemon, not this
    // process, waits for the services it starts, so an ended one may linger
    // as a zombie for a moment.
    static bool isRunning(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')'); // the name may hold blanks
        return end < 0 || line.mid(end + 2, 1) != "Z";
    }

    QString m_address;
    qint64 m_pid = 0;
    QString m_error;
    QStringList m_services;
};

} // namespace vellicor::test
