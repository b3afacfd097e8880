#pragma once

#include <QString>

// The name a picture gets when it is renamed: the box offers the name without
// its extension, and a typed name without a picture extension keeps the
// picture's own.
namespace vellicor::browse {

// Everything from the name's last '.', of any length and case (".jpeg",
// ".JPG"); empty when the name holds no '.'.
QString extensionOf(const QString &name);

// The name without extensionOf(name): "sunset.jpeg" gives "sunset".
QString withoutExtension(const QString &name);

// The typed name as it is when it already ends with an extension the picture
// list accepts (without regard to case), else with extension added: "beach"
// and ".jpeg" give "beach.jpeg", as does "beach."; "beach.JPG" stays.
QString completedName(const QString &typed, const QString &extension);

} // namespace vellicor::browse
