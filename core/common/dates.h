// Dates without time of day, and the few date-time stamps the program formats.
#pragma once

#include <compare>
#include <stdexcept>
#include <string>
#include <string_view>

namespace durafin {

class DateError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A calendar date, or the empty date (a date field nobody filled in).
class Date {
public:
    Date() = default;                    // the empty date
    Date(int year, int month, int day);  // throws DateError for an impossible date
    static Date from_serial(int days);   // days since 1970-01-01

    bool empty() const { return empty_; }
    int serial() const;  // days since 1970-01-01; throws for the empty date
    int year() const;
    int month() const;
    int day() const;

    Date plus_days(int days) const;
    int days_since(const Date& earlier) const;

    // "yyyy-mm-dd"; the empty date parses from and formats to "".
    static Date parse(std::string_view text);
    std::string iso() const;
    std::string yymmdd() const;

    // The empty date sorts before every date.
    std::strong_ordering operator<=>(const Date& other) const {
        if (empty_ || other.empty_) return other.empty_ <=> empty_;
        return serial_ <=> other.serial_;
    }
    bool operator==(const Date& other) const { return (*this <=> other) == 0; }

private:
    bool empty_ = true;
    int serial_ = 0;
};

// Today's date and the time of day, as the clock gave them.
struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;

    std::string yymmddhhnn() const;  // order numbers of buys
    std::string mmddhhnnss() const;  // order numbers of sells
    std::string yyyymmddhh() const;  // closing marks
};

}  // namespace durafin
