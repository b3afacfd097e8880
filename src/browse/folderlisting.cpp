#include "folderlisting.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace vellicor::browse {

namespace {

// Wildcard match of one pattern against a name, both already case-folded.
bool globMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

struct Entry {
    QString name;
    QString key; // case-folded name, the sort key
};

enum class Kind { Files, Folders };

QList<Entry> readFolder(const QString &folder, Kind kind)
{
    QList<Entry> entries;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.') // hidden, and the "." and ".." entries
            continue;
        bool isDir = false;
        bool isFile = false;
        if (e->d_type == DT_DIR) {
            isDir = true;
        } else if (e->d_type == DT_REG) {
            isFile = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, 0) == 0) {
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
        }
        if ((kind == Kind::Files && isFile) || (kind == Kind::Folders && isDir)) {
            QString name = QFile::decodeName(e->d_name);
            QString key = name.toCaseFolded();
            entries.append({std::move(name), std::move(key)});
        }
    }
    ::closedir(dir);
    return entries;
}

QStringList sortedNames(QList<Entry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    QStringList names;
    names.reserve(entries.size());
    for (Entry &e : entries)
        names.append(std::move(e.name));
    return names;
}

QStringList splitPattern(const QString &pattern)
{
    QStringList parts;
    for (const QString &part : pattern.split(u';', Qt::SkipEmptyParts))
        parts.append(part.trimmed().toCaseFolded());
    return parts;
}

bool matchesAny(QStringView folded, const QStringList &patterns)
{
    for (const QString &p : patterns) {
        if (p == u"*.*" || p == u"*" || globMatch(folded, p))
            return true;
    }
    return false;
}

} // namespace

bool matchesPattern(const QString &name, const QString &pattern)
{
    return matchesAny(name.toCaseFolded(), splitPattern(pattern));
}

QStringList listFiles(const QString &folder, const QString &pattern)
{
    const QStringList patterns = splitPattern(pattern);
    QList<Entry> entries = readFolder(folder, Kind::Files);
    entries.removeIf([&](const Entry &e) { return !matchesAny(e.key, patterns); });
    return sortedNames(entries);
}

QStringList listSubfolders(const QString &folder)
{
    QList<Entry> entries = readFolder(folder, Kind::Folders);
    return sortedNames(entries);
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

} // namespace vellicor::browse
