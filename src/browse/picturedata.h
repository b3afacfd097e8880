#pragma once

#include <QString>

namespace vellicor::browse {

// True when path is a JPEG, PNG, GIF or BMP file whose image data stops
// before its end (a copy cut short, or one still being written): decoders
// fill what is missing with grey or leave it empty. Files of other kinds,
// broken in other ways, or that cannot be read give false, for the decoder
// to judge. Reads the file's last bytes, and the rest of it only when they
// do not end the picture as they should. Safe to call on any thread.
bool dataEndsEarly(const QString &path);

} // namespace vellicor::browse
