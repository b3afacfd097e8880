#pragma once

#include <QByteArray>
#include <QString>

class QImageReader;

namespace vellicor::browse {

// True when path is a JPEG, PNG, GIF or BMP file whose image data stops
// before its end (a copy cut short, or one still being written): decoders
// fill what is missing with grey or leave it empty. Files of other kinds,
// broken in other ways, or that cannot be read give false, for the decoder
// to judge. Reads the file's last bytes, and the rest of it only when they
// do not end the picture as they should. Safe to call on any thread.
bool dataEndsEarly(const QString &path);

// The picture's format by its first bytes, for the kinds Qt reads itself or
// with its one plug-in: "png", "jpeg", "gif" or "bmp"; empty for any other
// kind and for a file that cannot be read.
QByteArray formatByContent(const QString &path);

// Has the reader read path as its first bytes say. Left to guess, Qt loads
// every image plug-in installed (and the libraries behind them) to ask each
// whether it reads a PNG or BMP file, before its own reader gets it. Files
// of other kinds are left to Qt's guess, as before.
void readByContent(QImageReader &reader, const QString &path);

} // namespace vellicor::browse
