#include "monitorchoice.h"

#include "platform/random.h"

#include <algorithm>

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
            set.stored = q + 1;
        }
    }
    return set;
}

PictureSet randomPictureSet(const std::vector<int> &allowed, const std::vector<int> &recent, int n,
                            platform::Random &random, const UsableAt &usable)
{
    std::vector<int> fresh;
    std::vector<int> stale;
    for (int p : allowed) {
        if (std::find(recent.cbegin(), recent.cend(), p) != recent.cend())
            stale.push_back(p);
        else
            fresh.push_back(p);
    }
    PictureSet set;
    while (int(set.positions.size()) < n && !(fresh.empty() && stale.empty())) {
        std::vector<int> &pool = fresh.empty() ? stale : fresh;
        const auto at = pool.begin() + random.uniform(0, int(pool.size()) - 1);
        const int q = *at;
        pool.erase(at);
        if (usable(q))
            set.positions.push_back(q);
    }
    set.stored = set.positions.empty() ? 0 : set.positions.front();
    return set;
}

} // namespace vellicor::rotation
