#include "about.h"

#include "base/program.h"
#include "platform/dialogs.h"
#include "platform/tray.h"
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

// The main window is there before any way leads to the About window; the
// About window alone (a test of its own) has no main window to bring back.
void showMainWindow(Program &program)
{
    if (!program.forms.isLoaded(1))
        return;
    ui::Form1 &form1 = program.forms.form1();
    form1.show();
    form1.raise();
    form1.activateWindow();
}

} // namespace

void ShowAbout(Program &program)
{
    ui::Form5 &about = program.forms.form5();
    about.show();
    about.raise();
    about.activateWindow();
    program.forms.form1().hide();
}

void LeaveAbout(Program &program)
{
    showMainWindow(program);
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

void AboutClosed(Program &program)
{
    if (!program.services.tray.isShown())
        showMainWindow(program);
}

} // namespace vellicor::services
