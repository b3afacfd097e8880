/*
 * Hands files, folders and web addresses to the desktop service, and when the hand-off fails shows
 * one exclamation box naming what could not be opened and the xdg-utils package. Each public
 * function returns the desktop's own success flag unchanged.
 */
#include "opening.h"

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "program.h"

#include <QUrl>

namespace vellicor {

namespace {

// Linux desktops open files and pages through xdg-open, from xdg-utils.
bool toldUnlessOpened(Program &program, bool opened, const QString &what)
{
    if (!opened) {
        program.services.dialogs.message(
            QStringLiteral("%1 could not be opened: no program to open it with could be "
                           "started.\r\rInstall the package xdg-utils, which opens files, "
                           "folders and web pages in the desktop's programs, then try again.")
                .arg(what),
            platform::Icon::Exclamation, platform::Buttons::Ok, QStringLiteral("CANNOT OPEN"));
    }
    // Returned whether or not a box was shown, so a caller can skip work that needs the opened
    // program, as the edit action does.
    return opened;
}

} // namespace

bool OpenPath(Program &program, const QString &path)
{
    return toldUnlessOpened(program, program.services.desktop.openPath(path), path);
}

bool OpenTextFile(Program &program, const QString &path)
{
    return toldUnlessOpened(program, program.services.desktop.openTextFile(path), path);
}

bool OpenUrl(Program &program, const QUrl &url)
{
    // The box names the address as text, since a QUrl is not a path.
    return toldUnlessOpened(program, program.services.desktop.openUrl(url), url.toString());
}

} // namespace vellicor
