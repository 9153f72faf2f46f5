/*
 * SystemClock reads the local time through localtime_r. FixedClock stores one moment and moves it
 * by seconds, carrying whole days into its date.
 */
#include "core/common/clock.h"

#include <ctime>

namespace durafin {

DateTime SystemClock::now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return DateTime{Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour, local.tm_min,
                    local.tm_sec};
}

void FixedClock::advance_seconds(int seconds) {
    int total = at_.hour * 3600 + at_.minute * 60 + at_.second + seconds;
    // Floors towards minus infinity: going back 1 second from 00:00:00 gives days = -1 and total =
    // 86399, which is 23:59:59 on the day before.
    int days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    total -= days * 86400;
    at_.date = at_.date.plus_days(days);
    at_.hour = total / 3600;
    at_.minute = total / 60 % 60;
    at_.second = total % 60;
}

}  // namespace durafin
