#pragma once

#include <QString>

// The name a picture gets when it is renamed: the box offers the name without
// its extension, and the picture keeps its extension whatever is typed.
namespace vellicor::browse {

// Everything from the name's last '.', of any length and case (".jpeg",
// ".JPG"); empty when the name holds no '.'.
QString extensionOf(const QString &name);

// The name without extensionOf(name): "sunset.jpeg" gives "sunset".
QString withoutExtension(const QString &name);

// The typed name as it is when it already ends with extension (without regard
// to case), else with extension added: "beach" and ".jpeg" give "beach.jpeg",
// as does "beach."; "beach.JPEG" stays; "x.png" gives "x.png.jpeg", so the
// file keeps the extension that says what it holds.
QString completedName(const QString &typed, const QString &extension);

} // namespace vellicor::browse
