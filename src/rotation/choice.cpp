#include "choice.h"

#include "browse/folderlisting.h"
#include "platform/random.h"

#include <algorithm>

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

std::vector<int> allowedPositions(const QString &folder, const QStringList &names,
                                  const QStringList &excludeLines)
{
    std::vector<int> allowed;
    allowed.reserve(size_t(names.size()));
    const bool anyLine = std::any_of(excludeLines.cbegin(), excludeLines.cend(),
                                     [](const QString &line) { return !line.isEmpty(); });
    for (int i = 0; i < names.size(); ++i) {
        // With nothing to look for, no path needs building.
        if (!anyLine || !isExcluded(browse::joinPath(folder, names.at(i)), excludeLines))
            allowed.push_back(i);
    }
    return allowed;
}

} // namespace vellicor::rotation
