#include "datafolder.h"

#include "module1.h"
#include "platform/dialogs.h"
#include "settingsfile.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

namespace vellicor {

QString defaultDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    if (base.endsWith(u'/') && base.size() > 1)
        base.chop(1);
    return base + QStringLiteral("/Vellicor");
}

bool FolderExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

bool CreateFolderPath(const QString &path)
{
    if (FolderExists(path))
        return true;
    QString trimmed = path;
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    QString prefix;
    const QStringList components = trimmed.split(u'/');
    for (const QString &component : components) {
        prefix += component + u'/';
        if (!component.isEmpty() && !FolderExists(prefix))
            QDir().mkdir(prefix); // a failure shows in the final test
    }
    return FolderExists(trimmed.isEmpty() ? QStringLiteral("/") : trimmed);
}

DataFolderResult InitDataFolder(Module1 &state, platform::Dialogs &dialogs,
                                const std::function<bool()> &quitRequested)
{
    state.DataFolder = state.DefaultDataFolder;
    CreateFolderPath(state.DataFolder);
    const QString name = QString::fromLatin1(settings::FolderPath);
    const QString file = settings::dataFile(state.DataFolder, name);
    // One larger than is read is kept aside, not written over.
    bool failed = false;
    const std::optional<QString> aside =
        keepOversizedAside(file, textfile::SettingsMaxBytes, &failed);
    QString keptNote;
    if (aside || failed)
        keptNote =
            aside ? QStringLiteral("%1 was larger than Vellicor reads; it has been kept as %2.")
                        .arg(file, *aside)
                  : QStringLiteral("%1 is larger than Vellicor reads and could not be kept "
                                   "aside; it is left as it is.")
                        .arg(file);
    for (;;) {
        if (auto lines = textfile::readLines(file); lines && !lines->isEmpty()) {
            state.StoredFolderPath = lines->first();
            if (FolderExists(state.StoredFolderPath))
                return {false, keptNote};
        }
        if (failed) {
            state.StoredFolderPath = state.DefaultDataFolder;
            return {false, keptNote};
        }
        const QString folder = state.DefaultDataFolder;
        if (FolderExists(folder) || CreateFolderPath(folder)) {
            state.StoredFolderPath = folder;
            // The folder is there and works without this file: a full disk
            // or a read-only folder is told once, not looped on.
            int error = 0;
            if (textfile::writeLines(file, {folder}, &error))
                return {false, keptNote};
            return {false, QStringLiteral("Vellicor could not save %1: %2")
                               .arg(name, textfile::failureText(error))};
        }
        dialogs.message(QStringLiteral("Unable to create the folder path. Please try again"),
                        platform::Icon::Critical, platform::Buttons::Ok,
                        QStringLiteral("CREATION FAILURE"));
        if (quitRequested && quitRequested())
            return {true, QStringLiteral("Vellicor could not create its data folder %1")
                              .arg(folder)};
    }
}

} // namespace vellicor
