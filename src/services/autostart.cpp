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
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

enum class Existing { None, Entry, NotAFile };

// What lies at the entry's path, found without waiting on it: a named pipe
// there would hold the window until something wrote into it, and a link
// leads elsewhere. Nothing but a regular file is opened; one that cannot be
// read counts as none, and is written anew.
Existing existingEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0)
        return Existing::None;
    if (!S_ISREG(st.st_mode))
        return Existing::NotAFile;
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP ? Existing::NotAFile : Existing::None;
    // Swapped for something else since the look above.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? Existing::Entry : Existing::NotAFile;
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

    const Existing existing = existingEntry(entry);
    if (existing == Existing::Entry) {
        offerToOpen(program, QStringLiteral("Vellicor is already in the Startup Folder"), folder);
        return;
    }

    QString why;
    if (existing == Existing::NotAFile)
        why = QStringLiteral("%1 is not a regular file (it is a link, a folder, a named pipe or "
                             "a device); Vellicor leaves it as it is.")
                  .arg(entry);
    else if (!fitsDesktopEntry(target))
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
