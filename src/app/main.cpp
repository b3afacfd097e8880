#include "app/commandline.h"
#include "app/realservices.h"
#include "app/shell.h"
#include "app/singleinstance.h"
#include "base/program.h"
#include "rotation/engine.h"
#include "ui/form1.h"
#include "version.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

using vellicor::CommandLine;
using vellicor::SingleInstance;

// The options are read, and a second start hands its command over, before
// Qt opens a display: --help, --version, a wrong option and a command to a
// running Vellicor need none. The exit status, or -1 to run.
int answerAtOnce(const CommandLine &line, SingleInstance &instance)
{
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(vellicor::usageText()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("Vellicor %s\n", vellicor::VersionText);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "vellicor: %s\n\n%s", qPrintable(line.error),
                     qPrintable(vellicor::usageText()));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    const SingleInstance::Claim claim =
        instance.claim(line.next ? SingleInstance::Command::Next : SingleInstance::Command::Show);
    if (!instance.message().isEmpty())
        std::fprintf(stderr, "vellicor: %s\n", qPrintable(instance.message()));
    if (claim == SingleInstance::Claim::HandedOver)
        return 0; // the running one acts instead
    return claim == SingleInstance::Claim::Failed ? 1 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Vellicor"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellicor::VersionText));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = vellicor::parseCommandLine(arguments);
    SingleInstance instance(SingleInstance::defaultFolder(), SingleInstance::fallbackFolder());
    if (const int status = answerAtOnce(line, instance); status >= 0)
        return status;

    QApplication app(argc, argv); // takes Qt's own options
    // The installed menu entry: desktops take the window's icon and name from it.
    QApplication::setDesktopFileName(QStringLiteral("net.vellicor.Vellicor"));
    QApplication::setQuitOnLastWindowClosed(false); // it lives on in the tray

    vellicor::RealServices services;
    vellicor::Program program(services.services());
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&program] { vellicor::RestoreMainWindow(program); });
    QObject::connect(&instance, &SingleInstance::nextRequested, &app,
                     [&program] { vellicor::ChangeToNextFromOutside(program); });
    instance.serve();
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
