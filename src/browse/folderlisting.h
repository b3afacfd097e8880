#pragma once

#include <QString>
#include <QStringList>

namespace vellicor::browse {

// The picture pattern of both file lists.
inline constexpr auto PicturePattern = "*.bmp;*.gif;*.jpg;*.jpeg";

// True when the name matches one of the ';'-separated wildcard patterns
// ('*' any run, '?' one character), without regard to case. "*.*" matches
// every name, with or without a dot.
bool matchesPattern(const QString &name, const QString &pattern);

// Names of the files (not folders, not hidden dot-files) of folder that match
// pattern, sorted by name without regard to case. One read of the folder.
// Empty when the folder cannot be read.
QStringList listFiles(const QString &folder, const QString &pattern);

// Names of the subfolders (not hidden) of folder, sorted without regard to case.
QStringList listSubfolders(const QString &folder);

// The full path of an entry: folder, "/", name. A folder ending in "/" (the
// root) gives a doubled separator, which the file system accepts.
QString joinPath(const QString &folder, const QString &name);

} // namespace vellicor::browse
