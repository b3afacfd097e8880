#include "random.h"

namespace vellicor::platform {

StdRandom::StdRandom() : m_engine(std::random_device{}()) {}

int StdRandom::uniform(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return std::uniform_int_distribution<int>(lo, hi)(m_engine);
}

} // namespace vellicor::platform
