/*
 * Keeps the per-monitor picture option in three places: a one-line file in the data folder,
 * program.rotation.perMonitor, and a menu item whose enabled state and tool tip follow what the
 * wallpaper setter reports about the monitors. MonitorsForEachPicture is the gate the rotation
 * asks before each change. When it answers no, it drops the record of what each monitor showed.
 * Turning the option on first leaves the Span style.
 */
#include "monitors.h"

#include "base/notices.h"
#include "base/program.h"
#include "picturelook.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/form1.h"

#include <QAction>

namespace vellicor::rotation {

namespace {

QString monitorsFile(const QString &dataFolder)
{
    return settings::dataFile(dataFolder, QString::fromLatin1(settings::Monitors));
}

} // namespace

bool readPicturePerMonitor(const QString &dataFolder)
{
    const std::optional<QStringList> lines = textfile::readLines(monitorsFile(dataFolder));
    // An unreadable or empty file, and any first line other than 1 after trimming, all read as
    // off.
    return lines && !lines->isEmpty() && lines->first().trimmed() == u"1";
}

void LoadPicturePerMonitor(Program &program)
{
    program.rotation.perMonitor = readPicturePerMonitor(program.state.DataFolder);
    ShowPicturePerMonitorItem(program);
}

std::optional<platform::WallpaperSetter::Monitors> MonitorsForEachPicture(Program &program)
{
    RotationWork &work = program.rotation;
    if (work.perMonitor) {
        const platform::WallpaperSetter::Monitors monitors = program.services.wallpaper.monitors();
        // Both conditions are checked at each call, so unplugging a monitor falls back to one
        // picture without changing the stored option.
        if (monitors.perMonitor && monitors.count >= 2)
            return monitors;
    }
    // One picture for all: what the monitors showed each is gone.
    work.shownPaths.clear();
    work.shownPositions.clear();
    return std::nullopt;
}

void ShowPicturePerMonitorItem(Program &program)
{
    QAction &item = *program.forms.form1().PicturePerMonitor;
    item.setChecked(program.rotation.perMonitor);
    const platform::WallpaperSetter::Monitors monitors = program.services.wallpaper.monitors();
    if (!monitors.perMonitor) {
        item.setEnabled(false);
        item.setToolTip(monitors.why);
    } else if (monitors.count < 2) {
        item.setEnabled(false);
        item.setToolTip(QStringLiteral("Only one monitor is connected."));
    } else {
        item.setEnabled(true);
        item.setToolTip(QStringLiteral("Each of the %1 monitors shows a picture of its own.")
                            .arg(monitors.count));
    }
}

void SetPicturePerMonitor(Program &program, bool on)
{
    // One picture across all monitors and one on each exclude each other.
    if (on)
        LeaveSpan(program);
    program.rotation.perMonitor = on;
    // Cleared so that the next random pass avoids only the stored position, not pictures shown
    // under the old setting.
    program.rotation.shownPositions.clear();
    const QString file = monitorsFile(program.state.DataFolder);
    int error = 0;
    if (!textfile::writeLines(file, {on ? QStringLiteral("1") : QStringLiteral("0")}, &error)) {
        TellOnce(program, QStringLiteral("monitors"),
                 QStringLiteral("Vellicor could not save the monitor setting to %1: %2. It goes "
                                "on with it in memory.")
                     .arg(file, textfile::failureText(error)));
    }
}

} // namespace vellicor::rotation
