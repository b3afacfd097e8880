#include "shell.h"

#include "base/notices.h"
#include "base/program.h"
#include "pictures/decodestop.h"
#include "platform/desktop.h"
#include "platform/tray.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "ui/form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vellicor {

void AddTrayIcon(Program &program)
{
    Module1 &state = program.state;
    state.TrayIcon.tip = QStringLiteral("Vellicor");
    platform::Tray &tray = program.services.tray;
    ui::Form1 *form1 = &program.forms.form1();
    QObject::connect(&tray, &platform::Tray::clicked, form1, [&program](platform::Tray::Click c) {
        if (c == platform::Tray::Click::Right)
            RaiseMainWindow(program);
        else
            RestoreMainWindow(program);
    });
    tray.setMenu({{QStringLiteral("Show Vellicor"), [&program] { RestoreMainWindow(program); }},
                  {QStringLiteral("Next Wallpaper"), [&program] { ChangeToNextFromOutside(program); }},
                  {QStringLiteral("Exit"), [&program] { ShutDown(program); }}});
    tray.add(state.TrayIcon.tip, program.forms.form1().windowIcon());
    state.TrayIcon.added = true;
    // A tray that appears later takes a minimised main window in; one there
    // already is left to the end of start-up.
    QObject::connect(&tray, &platform::Tray::shownChanged, form1,
                     [&program] { ApplyMinimiseRule(program); });
    DeliverHeldNotes(program);
}

void RemoveTrayIcon(Program &program)
{
    program.services.tray.remove();
    program.state.TrayIcon.added = false;
}

namespace {
// Hidden while minimised, a native window keeps its "start iconic" hint:
// shown as it is, it would come back iconified (the main window straight
// back to the tray). The hint is cleared before anything maps it.
void showWithout(Program &program, QWidget &window, Qt::WindowStates states)
{
    if (!window.isVisible())
        program.services.desktop.forgetMinimisedStart(window.windowHandle());
    window.setWindowState(window.windowState() & ~states);
    window.show();
    window.raise();
    window.activateWindow();
    program.services.desktop.bringToUser(window.windowHandle());
}
} // namespace

void RestoreMainWindow(Program &program)
{
    showWithout(program, program.forms.form1(), Qt::WindowMinimized | Qt::WindowMaximized);
}

void ShowMainWindowAtStart(Program &program, bool firstStart)
{
    ui::Form1 &form1 = program.forms.form1();
    if (firstStart || form1.isVisible()) {
        // Also when shown already: asked for from outside while start-up ran.
        RestoreMainWindow(program);
    } else if (!program.services.tray.isShown()) {
        // Mapped iconic from the start: no window that comes and goes.
        form1.showMinimized();
    } else {
        // Made but not mapped until it is asked for: hidden in the tray is
        // where a minimised main window ends up anyway, and the window
        // manager hears nothing of it. Made, it carries its caption for
        // whoever looks, as a window hidden later does.
        form1.winId();
    }
}

void ShowInFront(Program &program, QWidget &window)
{
    showWithout(program, window, Qt::WindowMinimized);
}

void SecondaryWindowClosed(Program &program)
{
    // A window shown alone in a test has no main window to bring back.
    if (program.shuttingDown || program.services.tray.isShown() || !program.forms.isLoaded(1))
        return;
    ShowInFront(program, program.forms.form1());
}

void RaiseMainWindow(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    if (form1.isVisible()) {
        form1.raise();
        form1.activateWindow();
    }
}

void ChangeToNextFromOutside(Program &program)
{
    if (program.shuttingDown || QApplication::activeModalWidget())
        return;
    rotation::ChangeToNextPicture(program, false);
}

void ApplyMinimiseRule(Program &program)
{
    ui::Form1 &form1 = program.forms.form1();
    if (form1.isMinimized() && program.services.tray.isShown())
        form1.hide();
}

void MinimizeAllWindows(Program &program) { program.services.desktop.minimizeAllWindows(); }

void SaveSettings(Program &program)
{
    // Before the settings are read there is nothing of the user's to save,
    // and the boxes still hold their design texts.
    if (program.rotation.settingsLoaded)
        rotation::ApplyDelay(program, 1);
}

void ShutDown(Program &program)
{
    if (program.shuttingDown)
        return;
    program.shuttingDown = true;
    // A picture still being decoded on another thread is dropped: the way
    // out waits for those threads.
    platform::stopAllDecodes();
    SaveSettings(program);
    RemoveTrayIcon(program);
    program.forms.form1().Timer1->stop();
    if (program.mainLoopRunning)
        QCoreApplication::exit(0);
    // Leaving the event loop ends the program only from the main loop itself.
    // Inside a message box (the start-up's included) or before the main loop
    // runs, the code after the box would go on, so the process ends here.
    const bool nested = QApplication::activeModalWidget() || QApplication::activePopupWidget();
    if ((nested || !program.mainLoopRunning) && program.endProcess)
        program.endProcess();
}

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void InstallTerminationHandler(Program &program)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&program] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        ShutDown(program);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace vellicor
