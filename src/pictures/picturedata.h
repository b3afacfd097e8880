#pragma once

#include <QByteArray>
#include <QString>

class QImageReader;

namespace vellicor::browse {

// True when path is a JPEG, PNG, GIF or BMP file whose image data stops
// before its end (a copy cut short, or one still being written): decoders
// fill what is missing with grey or leave it empty. Files of other kinds,
// broken in other ways, or that cannot be read give false, for the decoder
// to judge. Reads the file's last bytes, and walks the rest of it (in
// pieces, never more than a quarter of a megabyte at a time) only when they
// do not end the picture as they should; a JPEG without its end marker is
// decoded at the smallest scale, whole when its scans give every row. Safe
// to call on any thread; for a large file cut short, it takes as long as
// reading the file.
bool dataEndsEarly(const QString &path);

// What dataEndsEarly tells from the file's head and tail alone (and from the
// whole of a file of up to a megabyte): NeedsWalk where only a walk over a
// larger file can tell, which a window should leave to another thread.
enum class EndLook { Whole, Cut, NeedsWalk };
EndLook quickLookAtEnds(const QString &path);

// Why a picture whose file ends before its data does, or that was written
// while it was read, is not shown.
QString dataEndsEarlyReason();

// Why a JPEG that libjpeg refused (far more scans than any encoder writes,
// or a decode stopped as the program quits) is not shown.
QString refusedJpegReason(bool stopped);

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
