#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vellicor::platform {
class Random;
}

namespace vellicor::rotation {

// True when some non-empty line of the exclude list occurs anywhere in the
// picture's full path, without regard to letter case.
bool isExcluded(const QString &path, const QStringList &excludeLines);

// A random list position from 0 to count - 1 that differs from last, drawn
// once from the generator. A list of one picture gives 0; a last position
// outside the list allows every position.
int drawOtherPosition(int last, int count, platform::Random &random);

// The positions of names (the pictures of folder) that no exclude line
// excludes, in list order.
std::vector<int> allowedPositions(const QString &folder, const QStringList &names,
                                  const QStringList &excludeLines);

} // namespace vellicor::rotation
