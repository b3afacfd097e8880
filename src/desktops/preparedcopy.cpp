/*
 * Keeps laid-out PNG copies of a picture in uprightFolder() and returns their file names. Both
 * functions name every copy first, and when each name already exists they return without reading
 * the picture. Otherwise they lay the picture, make the folder and write only the missing files.
 * On failure they return an empty list.
 */
#include "preparedcopy.h"

#include "uprightcopy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace vellicor::platform {

namespace {

// The name of a copy: the picture as it is now, and how it is laid.
QString copyName(const QString &path, const QByteArray &layout)
{
    const QFileInfo info(path);
    // Size and time of change are part of the key, so an edited picture gets new names and its old
    // copies are never taken for current ones.
    const QByteArray key =
        QFile::encodeName(info.absoluteFilePath()) + '\n' + QByteArray::number(info.size()) + '\n' +
        QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n' + layout;
    // The first 32 hex digits of the SHA-256 (128 bits) name the file.
    return uprightFolder() + u'/' +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
           QStringLiteral(".png");
}

bool save(const QImage &image, const QString &file)
{
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and only commit() puts it under the name, so a failed
    // write never leaves a partial PNG that the existence check would later take for a finished
    // copy.
    return out.open(QIODevice::WriteOnly) && image.save(&out, "PNG") && out.commit();
}

QByteArray sizeKey(QSize s)
{
    return QByteArray::number(s.width()) + 'x' + QByteArray::number(s.height());
}

} // namespace

QStringList styledCopies(const QString &path, const QList<QSize> &sizes, const PictureLook &look,
                         QString *why)
{
    QStringList names;
    bool allThere = true;
    for (const QSize size : sizes) {
        // Style, size and background all enter the layout, so each size of the same look gets its
        // own name.
        const QByteArray layout = styleName(look.style).toLatin1() + ' ' + sizeKey(size) + ' ' +
                                  QByteArray::number(look.background, 16);
        names.append(copyName(path, layout));
        allThere = allThere && QFileInfo::exists(names.last());
    }
    if (allThere)
        return names;
    const QList<QImage> laid = readStyledEach(path, sizes, look, why);
    // Anything but one image per size is a failure, since laid[i] is saved as names[i] below.
    if (laid.size() != sizes.size())
        return {};
    if (!QDir().mkpath(uprightFolder())) {
        *why = QStringLiteral("the folder %1 cannot be made.").arg(uprightFolder());
        return {};
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Copies that already exist are kept as they are.
        if (!QFileInfo::exists(names[i]) && !save(laid[i], names[i])) {
            *why = QStringLiteral("its copy in %1 cannot be written.").arg(uprightFolder());
            return {};
        }
    }
    return names;
}

QStringList spanCopies(const QString &path, const QList<QRect> &places, QString *why)
{
    // around starts as a null rectangle, which |= replaces with the first place; places (0,0
    // 1920x1080) and (1920,0 1280x1024) give around 3200x1080.
    QRect around;
    for (const QRect &place : places)
        around |= place;
    QStringList names;
    bool allThere = true;
    for (const QRect &place : places) {
        // Offsets are taken from around's corner, so the second place above gives "Span 3200x1080
        // 1920,0 1280x1024", and the names do not change when the whole desktop moves.
        const QByteArray layout =
            "Span " + sizeKey(around.size()) + ' ' + QByteArray::number(place.x() - around.x()) +
            ',' + QByteArray::number(place.y() - around.y()) + ' ' + sizeKey(place.size());
        names.append(copyName(path, layout));
        allThere = allThere && QFileInfo::exists(names.last());
    }
    // With no places, names is empty and the empty list comes back here with no reason in *why.
    if (allThere)
        return names;
    const QList<QImage> laid =
        readStyledEach(path, {around.size()}, {PictureStyle::Span, qRgb(0, 0, 0)}, why);
    if (laid.isEmpty())
        return {};
    if (!QDir().mkpath(uprightFolder())) {
        *why = QStringLiteral("the folder %1 cannot be made.").arg(uprightFolder());
        return {};
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each piece is cut from the one laid image, at its place moved into that image's
        // coordinates: (1920,0 1280x1024) above.
        if (!QFileInfo::exists(names[i]) &&
            !save(laid.first().copy(places[i].translated(-around.topLeft())), names[i])) {
            *why = QStringLiteral("its copy in %1 cannot be written.").arg(uprightFolder());
            return {};
        }
    }
    return names;
}

} // namespace vellicor::platform
