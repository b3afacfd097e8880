#include "choice.h"

#include "platform/random.h"

namespace vellicor::rotation {

bool isExcluded(const QString &path, const QStringList &excludeLines)
{
    for (const QString &line : excludeLines) {
        if (!line.isEmpty() && path.contains(line, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int drawOtherPosition(int last, int count, platform::Random &random)
{
    if (count <= 1)
        return 0;
    if (last < 0 || last >= count)
        return random.uniform(0, count - 1);
    // Draw among the other count - 1 positions and step over the last one:
    // uniform, and one draw however unlucky the generator.
    const int d = random.uniform(0, count - 2);
    return d >= last ? d + 1 : d;
}

} // namespace vellicor::rotation
