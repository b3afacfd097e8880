#include "settingsfile.h"

#include "posixfile.h"
#include "textfile.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace vellicor {

static std::optional<QStringList> readFixed(const SettingsFile &file)
{
    auto lines = textfile::readLines(file.path);
    if (!lines || lines->size() < file.lineCount)
        return std::nullopt;
    return lines->mid(0, file.lineCount);
}

std::optional<QString> keepOversizedAside(const QString &path, qint64 maxBytes, bool *failed)
{
    *failed = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= maxBytes)
        return std::nullopt;
    for (int i = 1; i <= 100; ++i) {
        const QString aside = path + QStringLiteral(".too-large") +
                              (i == 1 ? QString() : QStringLiteral("-%1").arg(i));
        const int error = posixfile::renameNoReplace(name, QFile::encodeName(aside));
        if (error == 0)
            return aside;
        if (error != EEXIST)
            break;
    }
    *failed = true;
    return std::nullopt;
}

// The first lineCount lines of the part of an oversized file that is read,
// when it holds them whole.
static std::optional<QStringList> headLines(const QString &path, int lineCount)
{
    QFile kept(path);
    if (!kept.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines =
        textfile::splitLines(textfile::decodeText(kept.read(textfile::SettingsMaxBytes)));
    if (!lines.isEmpty())
        lines.removeLast(); // cut off where the reading stopped
    if (lines.size() < lineCount)
        return std::nullopt;
    return lines.mid(0, lineCount);
}

QStringList readSettings(const SettingsFile &file,
                         const std::function<bool(const QStringList &)> &accept, QString *note)
{
    if (auto lines = readFixed(file); lines && (!accept || accept(*lines)))
        return *lines;
    bool failed = false;
    const std::optional<QString> aside =
        keepOversizedAside(file.path, textfile::SettingsMaxBytes, &failed);
    const QString limit = QStringLiteral("%1 KiB").arg(textfile::SettingsMaxBytes / 1024);
    if (failed) {
        if (note)
            *note = QStringLiteral("The settings file %1 is larger than Vellicor reads (%2) and "
                                   "could not be kept aside; it is left as it is, and Vellicor "
                                   "goes on with its defaults in memory.")
                        .arg(file.path, limit);
        return file.defaults;
    }
    QStringList content = file.defaults;
    bool fromHead = false;
    if (aside) {
        if (auto head = headLines(*aside, file.lineCount); head && (!accept || accept(*head))) {
            content = *head;
            fromHead = true;
        }
        if (note)
            *note = QStringLiteral("The settings file %1 was larger than Vellicor reads (%2). It "
                                   "has been kept as %3, and %1 written anew with %4.")
                        .arg(file.path, limit, *aside,
                             fromHead ? QStringLiteral("the settings at its start")
                                      : QStringLiteral("the default settings"));
    }
    textfile::writeLines(file.path, content);
    if (auto lines = readFixed(file))
        return *lines;
    return content;
}

QStringList readSettings(const SettingsFile &file, QString *note)
{
    return readSettings(file, {}, note);
}

int readSettingsNumber(const SettingsFile &file, QString *note)
{
    const QStringList lines = readSettings(file, note);
    return textfile::clampToInt(textfile::roundHalfEven(textfile::numericValue(lines.value(0))));
}

namespace settings {

QString dataFile(const QString &dataFolder, const QString &name)
{
    return dataFolder + u'/' + name;
}

static SettingsFile oneLine(const QString &dataFolder, const char *name, const char *value)
{
    return {dataFile(dataFolder, QString::fromLatin1(name)), 1, {QString::fromLatin1(value)}};
}

SettingsFile order(const QString &dataFolder) { return oneLine(dataFolder, Order, "0"); }

SettingsFile orderSlideShow(const QString &dataFolder)
{
    return oneLine(dataFolder, OrderSlideShow, "1");
}

SettingsFile wallPaperIndex(const QString &dataFolder)
{
    return oneLine(dataFolder, WallPaperIndex, "1");
}

SettingsFile wallPaperTimer(const QString &timerFile, const QString &folderBoxText)
{
    return {timerFile, 4, {QStringLiteral("2"), folderBoxText, QStringLiteral("0"), QStringLiteral("1")}};
}

} // namespace settings
} // namespace vellicor
