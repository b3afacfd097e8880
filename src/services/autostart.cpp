#include "autostart.h"

#include "base/opening.h"
#include "base/program.h"
#include "desktopentry.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vellicor::services {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

const QString Title = QStringLiteral("STARTUP");

void offerToOpen(Program &program, const QString &said, const QString &folder)
{
    const Answer open = program.services.dialogs.message(
        said + QStringLiteral("\r\rWould you like to open this folder?"), Icon::None,
        Buttons::YesNo, Title);
    if (open == Answer::Yes)
        OpenPath(program, folder);
}

// Replaces the entry whole, so that a log-in never meets half of one.
bool writeEntry(const QString &folder, const QString &path, const QByteArray &content,
                QString *why)
{
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("The folder %1 cannot be created.").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString autostartFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

void OfferStartupFolder(Program &program)
{
    const Answer answer = program.services.dialogs.message(
        QStringLiteral("To have Vellicor automatically start when you boot up your computer, "
                       "it must be placed in the Startup Group Folder\r\rWould you like to put "
                       "Vellicor in the startup folder?"),
        Icon::None, Buttons::YesNo, Title);
    if (answer == Answer::Yes)
        PutInStartupFolder(program);
}

void PutInStartupFolder(Program &program)
{
    const QString target = QCoreApplication::applicationFilePath();
    const QString folder = autostartFolder();
    const QString entry = folder + QStringLiteral("/Vellicor.desktop");

    // An entry that cannot be read counts as missing, and is written anew.
    if (QFile(entry).open(QIODevice::ReadOnly)) {
        offerToOpen(program, QStringLiteral("Vellicor is already in the Startup Folder"), folder);
        return;
    }

    QString why;
    if (!fitsDesktopEntry(target))
        why = QStringLiteral("Its path cannot be written into a desktop entry: %1").arg(target);
    else
        writeEntry(folder, entry, autostartEntry(target), &why);
    if (!why.isEmpty()) {
        program.services.dialogs.message(
            QStringLiteral("Vellicor could not be put in the Startup Folder.\r\r") + why,
            Icon::Critical, Buttons::Ok, Title);
        return;
    }
    offerToOpen(program, QStringLiteral("Vellicor has been put in the Startup Folder"), folder);
}

} // namespace vellicor::services
