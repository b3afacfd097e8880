#pragma once

#include <QString>
#include <QStringList>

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

} // namespace vellicor::rotation
