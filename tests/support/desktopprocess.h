#pragma once

// A desktop program a test runs for a while (a window manager, a desktop
// that draws the wallpaper), with the test's environment and a few variables
// of its own. Ended, and waited for, when this goes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace vellicor::test {

class DesktopProcess {
public:
    static constexpr int Patience = 15000; // ms

    DesktopProcess() = default;
    DesktopProcess(const DesktopProcess &) = delete;
    DesktopProcess &operator=(const DesktopProcess &) = delete;
    ~DesktopProcess() { stop(); }

    static bool installed(const QString &program)
    {
        return !QStandardPaths::findExecutable(program).isEmpty();
    }

    // Starts it; accessibility stays off, so that no bus of its own is started.
    bool start(const QString &program, const QStringList &arguments,
               const QList<QPair<QString, QString>> &variables = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        for (const auto &[name, value] : variables)
            env.insert(name, value);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        return m_process.waitForStarted(Patience);
    }

    bool isRunning()
    {
        return m_process.state() == QProcess::Running && !m_process.waitForFinished(0);
    }
    qint64 pid() const { return m_process.processId(); }
    // What it printed so far, and how it ended, for a failure's message.
    QString output()
    {
        QString text = QString::fromLocal8Bit(m_process.readAll()).right(4000);
        if (!isRunning() && m_process.exitStatus() == QProcess::CrashExit)
            text += QStringLiteral("\n(crashed)");
        else if (!isRunning())
            text += QStringLiteral("\n(ended with code %1)").arg(m_process.exitCode());
        return text;
    }

    void stop()
    {
        if (!isRunning())
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(Patience)) {
            m_process.kill();
            m_process.waitForFinished(Patience);
        }
    }

private:
    QProcess m_process;
};

} // namespace vellicor::test
