/*
 * Picks up to n allowed, usable positions by walking the list once around from start.
 */
#include "monitorchoice.h"

namespace vellicor::rotation {

PictureSet listedPictureSet(const std::vector<bool> &allowed, int start, int n,
                            const UsableAt &usable)
{
    PictureSet set;
    const int count = int(allowed.size());
    if (start < 0 || start >= count)
        start = 0;
    set.stored = start;
    for (int step = 0; step < count && int(set.positions.size()) < n; ++step) {
        const int q = (start + step) % count;
        if (allowed[size_t(q)] && usable(q)) {
            set.positions.push_back(q);
            // Example: 5 entries, start 3, n 2, all usable: takes 3 and 4, and stores 5.
            set.stored = q + 1;
        }
    }
    return set;
}

} // namespace vellicor::rotation
