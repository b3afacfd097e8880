#include "about.h"

#include "app/shell.h"
#include "base/program.h"
#include "platform/dialogs.h"
#include "ui/form1.h"
#include "ui/form5.h"

#include <QProcess>
#include <QStandardPaths>

namespace vellicor::services {

namespace {

struct DesktopTool {
    const char *desktop; // as XDG_CURRENT_DESKTOP names it
    const char *program;
};

// Each desktop's own view of the system: its hardware, load and processes.
constexpr DesktopTool DesktopTools[] = {
    {"GNOME", "gnome-system-monitor"},  {"ubuntu", "gnome-system-monitor"},
    {"Unity", "gnome-system-monitor"},  {"Budgie", "gnome-system-monitor"},
    {"Pantheon", "gnome-system-monitor"}, {"X-Cinnamon", "gnome-system-monitor"},
    {"KDE", "kinfocenter"},             {"XFCE", "xfce4-taskmanager"},
    {"MATE", "mate-system-monitor"},    {"LXQt", "qps"},
    {"LXDE", "lxtask"},
};

// Not tied to any desktop.
constexpr const char *GeneralTools[] = {"hardinfo", "lshw-gtk"};

} // namespace

void ShowAbout(Program &program)
{
    ShowInFront(program, program.forms.form5());
    program.forms.form1().hide();
}

void LeaveAbout(Program &program)
{
    // The About window alone (a test of its own) has no main window to bring back.
    if (program.forms.isLoaded(1))
        ShowInFront(program, program.forms.form1());
    if (program.forms.isLoaded(5))
        program.forms.form5().hide();
}

QString systemInfoTool(const QString &currentDesktops)
{
    const QStringList desktops = currentDesktops.split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        for (const DesktopTool &tool : DesktopTools) {
            if (desktop.compare(QLatin1StringView(tool.desktop), Qt::CaseInsensitive) != 0)
                continue;
            const QString found = QStandardPaths::findExecutable(QLatin1StringView(tool.program));
            if (!found.isEmpty())
                return found;
        }
    }
    for (const char *program : GeneralTools) {
        const QString found = QStandardPaths::findExecutable(QLatin1StringView(program));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void StartSysInfo(Program &program)
{
    const QString tool = systemInfoTool(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (tool.isEmpty() || !QProcess::startDetached(tool, {})) {
        program.services.dialogs.message(
            QStringLiteral("System Information Is Unavailable At This Time"),
            platform::Icon::None, platform::Buttons::Ok, QString());
    }
}

void AboutClosed(Program &program) { SecondaryWindowClosed(program); }

} // namespace vellicor::services
