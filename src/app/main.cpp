#include "app/commandline.h"
#include "base/program.h"
#include "app/realservices.h"
#include "app/shell.h"
#include "app/singleinstance.h"
#include "rotation/engine.h"
#include "ui/form1.h"
#include "version.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// --help and --version answer without a display, before Qt opens one.
bool answersAtOnce(int argc, char *argv[], int *status)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const vellicor::CommandLine line = vellicor::parseCommandLine(arguments);
    if (line.action == vellicor::CommandLine::Action::Help) {
        std::fputs(qPrintable(vellicor::usageText()), stdout);
        *status = 0;
        return true;
    }
    if (line.action == vellicor::CommandLine::Action::Version) {
        std::printf("Vellicor %s\n", vellicor::VersionText);
        *status = 0;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Vellicor"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellicor::VersionText));
    if (int status = 0; answersAtOnce(argc, argv, &status))
        return status;

    QApplication app(argc, argv); // takes Qt's own options off the list
    // The installed menu entry: desktops take the window's icon and name from it.
    QApplication::setDesktopFileName(QStringLiteral("net.vellicor.Vellicor"));
    QApplication::setQuitOnLastWindowClosed(false); // it lives on in the tray

    const vellicor::CommandLine line = vellicor::parseCommandLine(QApplication::arguments());
    if (line.action == vellicor::CommandLine::Action::Error) {
        std::fprintf(stderr, "vellicor: %s\n\n%s", qPrintable(line.error),
                     qPrintable(vellicor::usageText()));
        return 2;
    }

    vellicor::SingleInstance instance(vellicor::SingleInstance::defaultFolder());
    using Command = vellicor::SingleInstance::Command;
    if (!instance.claim(line.next ? Command::Next : Command::Show))
        return 0; // the running one acts instead

    vellicor::RealServices services;
    vellicor::Program program(services.services());
    QObject::connect(&instance, &vellicor::SingleInstance::activationRequested, &app,
                     [&program] { vellicor::RestoreMainWindow(program); });
    QObject::connect(&instance, &vellicor::SingleInstance::nextRequested, &app,
                     [&program] { vellicor::ChangeToNextFromOutside(program); });
    // The session asks to save, and may yet be cancelled: save, don't quit.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&program] { vellicor::SaveSettings(program); });
    program.endProcess = [] { ::_exit(0); };
    vellicor::InstallTerminationHandler(program);

    // Its load handler runs the start-up sequence, which makes the first
    // change at once: a first start with --next needs nothing more.
    program.forms.form1();
    if (line.show)
        vellicor::RestoreMainWindow(program);
    QTimer::singleShot(0, &app, [&program] { program.mainLoopRunning = true; });
    return QApplication::exec();
}
