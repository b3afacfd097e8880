/*
 * Cuts one picture into per-screen parts for a spanned wallpaper and caches them as JPEG files.
 * spanParts names each part by a hash of the picture's path, size, time of change and the screen
 * rectangles. When every named file already exists, the set is reused; otherwise the picture is
 * laid once over the rectangle around all screens and each screen's slice is saved. A ShownCopies
 * over spanFolder decides which parts keepOnlySpanParts and dropUnshownSpanParts remove.
 */
#include "plasmaspan.h"

#include "pictures/picturestyle.h"
#include "uprightcopy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace vellicor::platform {

QString spanFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/span");
}

namespace {

// Gives "x,y,width,height", e.g. "1920,0,1280,1024" for a screen right of a 1920-wide one.
QByteArray rectKey(const QRect &r)
{
    return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' +
           QByteArray::number(r.width()) + ',' + QByteArray::number(r.height());
}

QString partName(const QFileInfo &picture, const QRect &around, const QRect &screen)
{
    // Size and time of change are in the key, so an edited picture at the same path gets new
    // names.
    const QByteArray key = QFile::encodeName(picture.absoluteFilePath()) + '\n' +
                           QByteArray::number(picture.size()) + '\n' +
                           QByteArray::number(picture.lastModified().toMSecsSinceEpoch()) + '\n' +
                           rectKey(around) + '\n' + rectKey(screen);
    // The first 32 hex digits of the SHA-256, i.e. 128 bits, plus ".jpg".
    return spanFolder() + u'/' +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
           QStringLiteral(".jpg");
}

} // namespace

SpanParts spanParts(const QString &path, const QList<QRect> &screens)
{
    SpanParts parts;
    QRect around;
    // The union of the screens: (0,0 1920x1080) and (1920,0 1280x1024) give (0,0 3200x1080).
    for (const QRect &s : screens)
        around |= s;
    const QFileInfo picture(path);
    QStringList names;
    bool allThere = true;
    for (const QRect &s : screens) {
        names.append(partName(picture, around, s));
        allThere = allThere && QFileInfo::exists(names.last());
    }
    // Only a complete set is reused; one missing part rebuilds them all.
    if (allThere) {
        parts.paths = names;
        return parts;
    }

    const QList<QImage> laid =
        readStyledEach(path, {around.size()}, {PictureStyle::Span, qRgb(0, 0, 0)}, &parts.why);
    if (laid.isEmpty()) {
        parts.pictureFault = true;
        return parts;
    }
    if (!QDir().mkpath(spanFolder())) {
        parts.why = QStringLiteral("the folder %1 for the screens' parts of the picture could not "
                                   "be made.")
                        .arg(spanFolder());
        return parts;
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // The laid image starts at around's top-left, so each screen is shifted by it; on an
        // around starting at (-1280,0), a screen at (0,0) is cut from x 1280.
        const QImage part = laid.first().copy(screens.at(i).translated(-around.topLeft()));
        QSaveFile file(names.at(i));
        // QSaveFile writes to a temporary file and renames on commit, so a part is never found
        // half written under its final name.
        if (!file.open(QIODevice::WriteOnly) || !part.save(&file, "JPEG", 95) || !file.commit()) {
            parts.why =
                QStringLiteral("a screen's part of the picture could not be saved as %1: %2")
                    .arg(names.at(i), file.errorString());
            return parts;
        }
    }
    parts.paths = names;
    return parts;
}

namespace {

ShownCopies shownParts(&spanFolder);

} // namespace

void keepOnlySpanParts(const QStringList &inUse) { shownParts.keepOnly(inUse); }

void dropUnshownSpanParts() { shownParts.dropUnshown(); }

} // namespace vellicor::platform
