/*
 * Makes and tracks upright copies of pictures whose EXIF orientation asks for turning, kept in a
 * cache folder. uprightPicture names each copy after a hash of the picture's path, size and change
 * time, so a copy made earlier is reused. ShownCopies remembers, under a mutex, which files a
 * desktop took last and deletes the others in its folder. One ShownCopies for the upright folder
 * serves the two free functions at the end.
 */
#include "uprightcopy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

namespace vellicor::platform {

QString uprightFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/upright");
}

QString uprightPicture(const QString &path)
{
    QImageReader reader(path);
    // Only JPEG and TIFF pictures carry an orientation Qt reads; the others
    // answer "none" from their header alone.
    if (reader.transformation() == QImageIOHandler::TransformationNone)
        return path;

    const QFileInfo info(path);
    const QByteArray format = reader.format();
    // Example: path, size and change time joined by newlines are hashed with SHA-256, and the
    // first 32 hex digits become the file name.
    const QByteArray key = QFile::encodeName(info.absoluteFilePath()) + '\n' +
                           QByteArray::number(info.size()) + '\n' +
                           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    // A JPEG copy stays JPEG at quality 95; any other format, such as TIFF, is saved as PNG.
    const QString suffix = format == "jpeg" ? QStringLiteral(".jpg") : QStringLiteral(".png");
    const QString copy = uprightFolder() + u'/' +
                         QString::fromLatin1(
                             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
                         suffix;
    // An existing copy is returned without decoding the picture again; a picture changed in place
    // yields another key, so it gets a new copy.
    if (QFileInfo::exists(copy))
        return copy;

    reader.setAutoTransform(true);
    const QImage upright = reader.read();
    // When the decode or the folder fails, the original path is returned, so the desktop still
    // gets the picture, only unturned.
    if (upright.isNull() || !QDir().mkpath(uprightFolder()))
        return path;
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a half-written
    // file never sits under the name that the existence check reuses.
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly) ||
        !upright.save(&file, format == "jpeg" ? "JPEG" : "PNG", format == "jpeg" ? 95 : -1) ||
        !file.commit())
        return path;
    return copy;
}

void ShownCopies::keepOnly(const QStringList &inUse)
{
    {
        std::lock_guard lock(m_mutex);
        // The list is stored before deleting, so dropUnshown can later run the same deletion
        // again; the deletion itself runs outside the lock.
        m_shown = inUse;
    }
    QDir folder(m_folder());
    if (!folder.exists())
        return;
    const QFileInfoList copies = folder.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &copy : copies) {
        if (!inUse.contains(copy.absoluteFilePath()))
            QFile::remove(copy.absoluteFilePath());
    }
}

void ShownCopies::dropUnshown()
{
    QStringList shown;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and passed on after the lock is released, because keepOnly takes
        // the same non-recursive mutex.
        shown = m_shown;
    }
    keepOnly(shown);
}

namespace {

// Holds the folder function rather than a path, so the folder is asked for at each call.
ShownCopies uprightCopies(&uprightFolder);

} // namespace

void keepOnlyUprightCopies(const QStringList &inUse) { uprightCopies.keepOnly(inUse); }

void dropUnshownUprightCopies() { uprightCopies.dropUnshown(); }

} // namespace vellicor::platform
