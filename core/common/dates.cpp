/*
 * A Date holds its days since 1970-01-01 in serial_ together with an empty_ flag. The constructor
 * checks the date with chrono's year_month_day, and year(), month() and day() convert the serial
 * back. Every accessor goes through serial(), so using the empty date throws.
 */
#include "core/common/dates.h"

#include <chrono>
#include <cstdio>

namespace durafin {

namespace chr = std::chrono;

namespace {

chr::year_month_day ymd_of(int serial) { return chr::year_month_day{chr::sys_days{chr::days{serial}}}; }

std::string two(int v) {
    char buf[8];
    // Keeps only the last two digits: 2024 becomes "24".
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

}  // namespace

Date::Date(int year, int month, int day) {
    chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                            chr::day{static_cast<unsigned>(day)}};
    // ok() rejects dates such as 2023-02-30, and the year range keeps iso() at four digits.
    if (!ymd.ok() || year < 1 || year > 9999) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "日期无效: %04d-%02d-%02d", year, month, day);
        throw DateError(buf);
    }
    // sys_days counts from 1970-01-01, so 1970-01-02 is 1 and earlier dates are negative.
    serial_ = chr::sys_days{ymd}.time_since_epoch().count();
    empty_ = false;
}

// The serial is taken as given, with no range check.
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

// Only spaces are trimmed. The text must be exactly 10 characters; "2023-13-01" passes the format
// check but throws "日期无效" from the constructor.
Date Date::parse(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return Date{};
    // The digits of text[from, from + n) as a number; false when one is not a digit.
    auto number = [text](size_t from, size_t n, int& out) {
        out = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !number(0, 4, y) || !number(5, 2, m) ||
        !number(8, 2, d))
        throw DateError("日期格式应为yyyy-mm-dd: \"" + std::string(text) + "\"");
    return Date(y, m, d);
}

std::string Date::iso() const {
    // iso() returns "" for the empty date, while yymmdd() throws through year().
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

// Unlike the other stamps, the year is written with four digits.
std::string DateTime::yyyymmddhh() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", date.year());
    return buf + two(date.month()) + two(date.day()) + two(hour);
}

}  // namespace durafin
