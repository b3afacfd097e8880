#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vellicor {

// A settings file of the data folder: a fixed number of lines and the content
// written when it cannot be read.
struct SettingsFile {
    QString path;
    int lineCount = 1;
    QStringList defaults;
};

// Reads the first lineCount lines of the file. When the file is missing,
// unreadable or too short, it is rewritten whole with its default content and
// read again. The result always has lineCount lines: should even the rewritten
// file be unreadable (a full disk, a folder without write permission), the
// defaults are returned as they are, so a caller never loops.
//
// A file larger than is read (textfile::SettingsMaxBytes) is not destroyed:
// it is kept aside beside it (name.too-large, or name.too-large-2 and so on
// when that is taken), and the file is written anew with its first lines
// when the part that is read holds them whole, else with the defaults. When
// it cannot be kept aside it is left alone, and the defaults are used in
// memory. *note, when given, then receives what to tell the user.
QStringList readSettings(const SettingsFile &file, QString *note = nullptr);

// The same, for a reader that can also reject what it read (a value that does
// not fit, say): accept returns false to have the file repaired and read again.
// The second reading is taken whatever accept says.
QStringList readSettings(const SettingsFile &file,
                         const std::function<bool(const QStringList &)> &accept,
                         QString *note = nullptr);

// The first line of the file, read as readSettings does, as a whole number:
// rounded half to even and held within int's range, so a line of a hundred
// digits gives INT_MAX rather than undefined behaviour.
int readSettingsNumber(const SettingsFile &file, QString *note = nullptr);

// Keeps a regular file larger than maxBytes aside under a free name beside
// it, as readSettings does; the name it was kept under, or nothing when it
// is no such file. *failed tells that it is one but could not be moved.
std::optional<QString> keepOversizedAside(const QString &path, qint64 maxBytes, bool *failed);

// The well-known files of the data folder and their defaults.
namespace settings {
inline constexpr auto FolderPath = "FolderPath.txt";
inline constexpr auto Order = "order.txt";
inline constexpr auto OrderSlideShow = "orderslideshow.txt";
inline constexpr auto WallPaperTimer = "WallPaperTimer.txt";
inline constexpr auto WallPaperIndex = "WallPaperIndex.txt";
inline constexpr auto Exclude = "Exclude.txt";
inline constexpr auto Monitors = "monitors.txt"; // 1: a different picture on each monitor
inline constexpr auto PictureStyle = "PictureStyle.txt"; // the style's name, the band colour
inline constexpr auto RandomPass = "RandomPass.txt"; // random order's pass over the folder

// The data file of that name inside the data folder: folder, "/", name.
QString dataFile(const QString &dataFolder, const QString &name);

SettingsFile order(const QString &dataFolder);          // 1 line, "0"
SettingsFile orderSlideShow(const QString &dataFolder); // 1 line, "1"
SettingsFile wallPaperIndex(const QString &dataFolder); // 1 line, "1"
// 4 lines: "2", the folder box text, "0", "1"
SettingsFile wallPaperTimer(const QString &timerFile, const QString &folderBoxText);
} // namespace settings

} // namespace vellicor
