// Decodes one picture once, the way one of the contenders of
// scripts/bench-browse.sh does it, so that hyperfine can time it against
// `djpeg -scale 1/8` of the same file.
//
//   preview_once MODE PICTURE
//
//   stretched  loadStretched() into the main window's preview box (231 x 191)
//   reader     a plain QImageReader with the box as its scaled size
//   eighth     a QImageReader asked for exactly 1/8 of the natural size, which
//              libjpeg's scaled decode gives with no smoothing pass after it
//   full       a full-size QImage(PICTURE)
//   header     only the picture's size: process start-up, loading the image
//              plug-ins and reading the header, with no decoding
//
// Exit status 0 when the picture (or its size) was read.

#include "pictures/previewimage.h"

#include <QImageReader>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: preview_once stretched|reader|eighth|full|header PICTURE\n", stderr);
        return 2;
    }
    const char *mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QSize box(231, 191); // Image1's 233 x 193 inside its one-pixel border

    if (std::strcmp(mode, "stretched") == 0)
        return vellicor::browse::loadStretched(path, box).isNull() ? 1 : 0;
    if (std::strcmp(mode, "reader") == 0) {
        QImageReader reader(path);
        reader.setScaledSize(box);
        return reader.read().isNull() ? 1 : 0;
    }
    if (std::strcmp(mode, "eighth") == 0) {
        QImageReader reader(path);
        const QSize natural = reader.size();
        reader.setScaledSize(QSize((natural.width() + 7) / 8, (natural.height() + 7) / 8));
        return reader.read().isNull() ? 1 : 0;
    }
    if (std::strcmp(mode, "full") == 0)
        return QImage(path).isNull() ? 1 : 0;
    if (std::strcmp(mode, "header") == 0)
        return QImageReader(path).size().isValid() ? 0 : 1;
    std::fprintf(stderr, "preview_once: unknown mode %s\n", mode);
    return 2;
}
