#pragma once

// An X server of the test's own with two outputs side by side, DUMMY0 and
// DUMMY1 of Xorg's dummy video driver, each 640x480: what a desktop with two
// monitors looks like to GTK and Qt, which Xvfb (one output per screen)
// cannot show. Ended when this goes.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>

namespace vellicor::test {

class DummyXServer {
public:
    static constexpr int Patience = 15000; // ms
    static constexpr int OutputWidth = 640;
    static constexpr int OutputHeight = 480;

    DummyXServer() = default;
    DummyXServer(const DummyXServer &) = delete;
    DummyXServer &operator=(const DummyXServer &) = delete;
    ~DummyXServer() { stop(); }

    // What is missing here to run one; empty when nothing is.
    static QString missing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xorg")).isEmpty())
            return QStringLiteral("Xorg is not installed (package xserver-xorg-core)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")))
            return QStringLiteral("the dummy video driver is not installed (package "
                                  "xserver-xorg-video-dummy)");
        if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
            return QStringLiteral("xrandr is not installed (package x11-xserver-utils)");
        return {};
    }

    // Starts the server with its configuration and log in folder and turns
    // on the second output; false with the reason in error() otherwise.
    bool start(const QString &folder)
    {
        const QString config = folder + QStringLiteral("/xorg.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(config);
            return false;
        }
        file.close();
        // Another test may take a free number at the same moment: the next one.
        for (int number = 150; number < 200 && !m_process; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(QStringLiteral("Xorg"),
                           {QStringLiteral(":%1").arg(number), QStringLiteral("-config"), config,
                            QStringLiteral("-logfile"), folder + QStringLiteral("/xorg.log"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-noreset"), QStringLiteral("-novtswitch"),
                            QStringLiteral("-sharevts")});
            if (!process->waitForStarted(Patience))
                break;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            QDeadlineTimer deadline(Patience);
            while (!QFileInfo::exists(socket) && process->state() == QProcess::Running &&
                   !deadline.hasExpired())
                process->waitForFinished(50);
            if (process->state() == QProcess::Running && QFileInfo::exists(socket)) {
                m_display = QStringLiteral(":%1").arg(number);
                m_process = std::move(process);
            } else {
                m_error = QStringLiteral("Xorg did not start: ") +
                          QString::fromLocal8Bit(process->readAll()).right(2000);
                process->kill();
                process->waitForFinished(Patience);
            }
        }
        if (!m_process) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("no Xorg could be started");
            return false;
        }
        const QString second = QStringLiteral("DUMMY1");
        const QString mode = QStringLiteral("%1x%2").arg(OutputWidth).arg(OutputHeight);
        // The dummy driver reports the output connected once a full query
        // has probed it with its mode; until then GTK and Qt leave it out.
        return xrandr({QStringLiteral("--addmode"), second, mode}) &&
               xrandr({QStringLiteral("--output"), second, QStringLiteral("--mode"), mode,
                       QStringLiteral("--right-of"), QStringLiteral("DUMMY0")}) &&
               xrandr({});
    }

    QString display() const { return m_display; }
    QString error() const { return m_error; }

    // Runs xrandr on this server; false with its words in error() when it failed.
    bool xrandr(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("xrandr"), arguments);
        if (process.waitForFinished(Patience) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        m_error = QStringLiteral("xrandr %1: %2")
                      .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(Patience)) {
            m_process->kill();
            m_process->waitForFinished(Patience);
        }
        m_process.reset();
    }

private:
    static QByteArray configuration()
    {
        // No input devices and no console switching: nothing of the machine's
        // own is touched.
        return QByteArrayLiteral(R"(Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
  Option "PciForceNone" "true"
  Option "AutoEnableDevices" "false"
  Option "AutoAddDevices" "false"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "640x480" 23.75 640 664 720 800 480 483 487 500 -hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "640x480"
    Virtual 1280 480
  EndSubSection
EndSection
)");
    }

    std::unique_ptr<QProcess> m_process;
    QString m_display;
    QString m_error;
};

} // namespace vellicor::test
