// Random bits for the simulation game's coins, injected so that tests can fix them.
#pragma once

#include <cstdint>
#include <random>

#include "core/common/dates.h"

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

// The seed the programs take from the clock when none is given: the seconds from
// 2000-01-01 00:00:00 to `now`.
inline std::uint64_t clock_seed(const DateTime& now) {
    return static_cast<std::uint64_t>(now.date.days_since(Date(2000, 1, 1))) * 86400 +
           static_cast<std::uint64_t>(now.hour * 3600 + now.minute * 60 + now.second);
}

}  // namespace durafin
