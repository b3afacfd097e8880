#include "updatecheck.h"

#include "base/opening.h"
#include "base/program.h"
#include "makerserver.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/network.h"
#include "ui/form1.h"
#include "ui/form5.h"
#include "versionnumber.h"

#include <QAction>
#include <QGuiApplication>

namespace vellicor::services {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// The running version, read from the About window's label (which loads the
// window, hidden, when it is not loaded yet).
QString currentVersion(Program &program)
{
    const QString caption = program.forms.form5().lblVersion->caption();
    // From the eighth character after "VERSION", or the eighth character of
    // the caption when the word is missing.
    return caption.mid(caption.toUpper().indexOf(u"VERSION") + 8);
}

void report(Program &program, const platform::FetchResult &answer)
{
    platform::Dialogs &dialogs = program.services.dialogs;
    if (!answer.ok) {
        dialogs.message(QStringLiteral("Cannot retrieve revision. Web Server may be down"),
                        Icon::Exclamation, Buttons::Ok, answer.errorText);
        return;
    }
    // A server that answers with some other page (a portal's, an error page
    // sent as a success) has not told a version.
    const QString latest = versionFileText(answer.body);
    if (!isVersionNumber(latest)) {
        dialogs.message(QStringLiteral("Cannot retrieve the revision from the website"),
                        Icon::Critical, Buttons::Ok, QStringLiteral("ERROR"));
        return;
    }
    const QString current = currentVersion(program);
    const QString versions = QStringLiteral("Current version : ") + current +
                             QStringLiteral("\rLatest Version    : ") + latest;
    // Only a higher number is a new version: an older file left on the
    // server is no reason to download.
    if (isVersionNumber(current) && compareVersions(latest, current) <= 0) {
        dialogs.message(versions + QStringLiteral("\r\rYou have the latest version"),
                        Icon::Exclamation, Buttons::Ok, QStringLiteral("VERSION UP TO DATE"));
        return;
    }
    const Answer download = dialogs.message(
        versions +
            QStringLiteral("\r\rA new version is available. Would you like to download the new "
                           "version?\r\rNote: Exit Vellicor before installing the new version "
                           "of Vellicor"),
        Icon::None, Buttons::YesNo, QStringLiteral("DOWNLOAD NEW VERSION"));
    if (download == Answer::Yes)
        OpenUrl(program, makerPage(QStringLiteral("/wallpaper/download/download.htm")));
}

} // namespace

void CheckRevision(Program &program)
{
    QAction *item = program.forms.form1().CheckForUpdate;
    if (!item->isEnabled())
        return;
    item->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::weak_ptr<int> alive = program.alive;
    program.services.network.get(
        makerPage(QStringLiteral("/wallpaper/download/revision.txt")),
        [&program, alive](const platform::FetchResult &answer) {
            if (alive.expired())
                return;
            QGuiApplication::restoreOverrideCursor();
            report(program, answer);
            program.forms.form1().CheckForUpdate->setEnabled(true);
        });
}

} // namespace vellicor::services
