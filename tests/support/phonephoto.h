#pragma once

// A phone's photo as cameras store it: on its side, with the EXIF
// orientation that says to turn it a quarter clockwise (6) to show it.
// Stored, its left half is blue and its right half red; shown upright, its
// top half is blue and its bottom half red.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

namespace vellicor::test {

inline const QColor PhotoTop(40, 40, 200);
inline const QColor PhotoBottom(200, 40, 40);

// Writes the photo to path (a JPEG); false when it could not.
inline bool writePhonePhoto(const QString &path)
{
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(PhotoBottom);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x)
            stored.setPixelColor(x, y, PhotoTop);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !stored.save(&buffer, "JPEG", 95))
        return false;
    // An APP1 segment right after the start: "Exif", then a little-endian
    // TIFF header whose first directory holds Orientation (0x0112) = 6.
    const QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0", 16) +
                            QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) +
                            QByteArray(4, '\0');
    const int length = int(exif.size()) + 2;
    jpeg.insert(2, QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

} // namespace vellicor::test
