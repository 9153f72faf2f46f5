// Random bits for the simulation game's coins, injected so that tests can fix them.
#pragma once

#include <cstdint>
#include <random>

namespace durafin {

class Random {
public:
    virtual ~Random() = default;
    virtual bool bit() = 0;  // a fair coin
};

// Uniform bits from a seeded generator; the desktop program seeds it from the clock.
class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    bool bit() override { return (engine_() & 1u) != 0; }

private:
    std::mt19937_64 engine_;
};

}  // namespace durafin
