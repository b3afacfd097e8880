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

void InitDataFolder(Module1 &state, platform::Dialogs &dialogs)
{
    state.DataFolder = state.DefaultDataFolder;
    CreateFolderPath(state.DataFolder);
    const QString file = settings::dataFile(state.DataFolder, QString::fromLatin1(settings::FolderPath));
    for (;;) {
        if (auto lines = textfile::readLines(file); lines && !lines->isEmpty()) {
            state.StoredFolderPath = lines->first();
            if (FolderExists(state.StoredFolderPath))
                return;
        }
        const QString folder = state.DefaultDataFolder;
        bool usable = FolderExists(folder) || CreateFolderPath(folder);
        if (usable) {
            state.StoredFolderPath = folder;
            // An unwritable folder would otherwise repeat this step without a
            // word; it is reported like a folder that cannot be created.
            usable = textfile::writeLines(file, {folder});
        }
        if (!usable) {
            dialogs.message(QStringLiteral("Unable to create the folder path. Please try again"),
                            platform::Icon::Critical, platform::Buttons::Ok,
                            QStringLiteral("CREATION FAILURE"));
        }
    }
}

} // namespace vellicor
