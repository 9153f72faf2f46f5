// "Today" and "now" come from a Clock, so that commands and tests can fix them.
#pragma once

#include "core/common/dates.h"

namespace durafin {

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
    Date today() { return now().date; }
};

// The machine's local time.
class SystemClock : public Clock {
public:
    DateTime now() override;
};

// A clock standing at a given moment; `advance_seconds` moves it on (two orders in one
// minute, a stamp one second later).
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime at) : at_(at) {}
    DateTime now() override { return at_; }
    void set(DateTime at) { at_ = at; }
    void advance_seconds(int seconds);

private:
    DateTime at_;
};

}  // namespace durafin
