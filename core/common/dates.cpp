#include "core/common/dates.h"

#include <chrono>
#include <cstdio>

namespace durafin {

namespace chr = std::chrono;

namespace {

chr::year_month_day ymd_of(int serial) { return chr::year_month_day{chr::sys_days{chr::days{serial}}}; }

std::string two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

}  // namespace

Date::Date(int year, int month, int day) {
    chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                            chr::day{static_cast<unsigned>(day)}};
    if (!ymd.ok() || year < 1 || year > 9999) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "日期无效: %04d-%02d-%02d", year, month, day);
        throw DateError(buf);
    }
    serial_ = chr::sys_days{ymd}.time_since_epoch().count();
    empty_ = false;
}

Date Date::from_serial(int days) {
    Date d;
    d.serial_ = days;
    d.empty_ = false;
    return d;
}

int Date::serial() const {
    if (empty_) throw DateError("日期为空");
    return serial_;
}

int Date::year() const { return static_cast<int>(ymd_of(serial()).year()); }
int Date::month() const { return static_cast<int>(static_cast<unsigned>(ymd_of(serial()).month())); }
int Date::day() const { return static_cast<int>(static_cast<unsigned>(ymd_of(serial()).day())); }

Date Date::plus_days(int days) const { return from_serial(serial() + days); }

int Date::days_since(const Date& earlier) const { return serial() - earlier.serial(); }

Date Date::parse(std::string_view text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    if (s.empty()) return Date{};
    int y = 0, m = 0, d = 0, used = 0;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 || used != 10 ||
        s[4] != '-' || s[7] != '-')
        throw DateError("日期格式应为yyyy-mm-dd: \"" + s + "\"");
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') throw DateError("日期格式应为yyyy-mm-dd: \"" + s + "\"");
    return Date(y, m, d);
}

std::string Date::iso() const {
    if (empty_) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year(), month(), day());
    return buf;
}

std::string Date::yymmdd() const { return two(year()) + two(month()) + two(day()); }

std::string DateTime::yymmddhhnn() const { return date.yymmdd() + two(hour) + two(minute); }

std::string DateTime::mmddhhnnss() const {
    return two(date.month()) + two(date.day()) + two(hour) + two(minute) + two(second);
}

std::string DateTime::yyyymmddhh() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", date.year());
    return buf + two(date.month()) + two(date.day()) + two(hour);
}

}  // namespace durafin
