#pragma once

#include <random>

namespace vellicor::platform {

// Random list positions. One generator, seeded once: drawing twice in the same
// clock tick still gives independent draws.
class Random {
public:
    virtual ~Random() = default;
    // A number from lo to hi, both included; lo when hi < lo.
    virtual int uniform(int lo, int hi) = 0;
};

class StdRandom final : public Random {
public:
    StdRandom();
    int uniform(int lo, int hi) override;

private:
    std::mt19937 m_engine;
};

} // namespace vellicor::platform
