#include "core/common/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <limits>

namespace durafin {

namespace {

std::string describe(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

bool fits32(double v) {
    return v >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
           v <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

std::int64_t checked_whole(double r, double x) {
    if (!std::isfinite(r) || std::fabs(r) > kWholeLimit) throw NumberOutOfRange(x);
    return static_cast<std::int64_t>(r);
}

// Optional sign, digits with at most one point (at least one digit), optional exponent.
bool is_decimal(const char* s, const char* end) {
    if (s < end && (*s == '+' || *s == '-')) ++s;
    int digits = 0;
    while (s < end && std::isdigit(static_cast<unsigned char>(*s))) ++s, ++digits;
    if (s < end && *s == '.') {
        ++s;
        while (s < end && std::isdigit(static_cast<unsigned char>(*s))) ++s, ++digits;
    }
    if (digits == 0) return false;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        if (s < end && (*s == '+' || *s == '-')) ++s;
        int exponent_digits = 0;
        while (s < end && std::isdigit(static_cast<unsigned char>(*s))) ++s, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return s == end;
}

}  // namespace

NumberOutOfRange::NumberOutOfRange(double value)
    : std::range_error("数值超出整数范围: " + describe(value)), value_(value) {}

std::int64_t round_half_even(double x) {
    // nearbyint honours the current rounding mode, which is round-to-nearest-even unless
    // somebody changed it; the program never does.
    return checked_whole(std::nearbyint(x), x);
}

std::int64_t trunc_whole(double x) { return checked_whole(std::trunc(x), x); }

std::int32_t trunc32(double x) {
    double r = std::trunc(x);
    if (!std::isfinite(r) || !fits32(r)) throw NumberOutOfRange(x);
    return static_cast<std::int32_t>(r);
}

std::int32_t round32(double x) {
    double r = std::nearbyint(x);
    if (!std::isfinite(r) || !fits32(r)) throw NumberOutOfRange(x);
    return static_cast<std::int32_t>(r);
}

double to_decimals(double x, int k) {
    double scale = std::pow(10.0, k);
    return static_cast<double>(round_half_even(x * scale)) / scale;
}

std::string general_format(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    const double target = std::strtod(buf, nullptr);
    int digits = 1;  // fewest significant digits that still read back as the 15-digit value
    for (; digits < 15; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, x);
        if (std::strtod(buf, nullptr) == target) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, target);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    if (exponent < -5 || exponent >= 15) return buf;  // exponent form, as for huge or tiny values
    const int decimals = std::max(0, digits - 1 - exponent);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, target);
    return buf;
}

std::string general_format(float x) {
    if (!std::isfinite(x)) return general_format(static_cast<double>(x));
    char buf[64];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(x));
        if (std::strtof(buf, nullptr) == x) return general_format(std::strtod(buf, nullptr));
    }
    return general_format(static_cast<double>(x));
}

std::string fixed(double x, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    std::string s = buf;
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string grouped(double x, int decimals) {
    std::string s = fixed(x, decimals);
    const size_t sign = s[0] == '-' ? 1 : 0;
    size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    for (size_t i = point; i > sign + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

std::string at_most_decimals(double x, int decimals) {
    std::string s = fixed(x, decimals);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

double parse_number(const std::string& text) {
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    if (!is_decimal(begin, end)) throw std::invalid_argument("不是数字: \"" + text + "\"");
    const double v = std::strtod(std::string(begin, end).c_str(), nullptr);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw std::invalid_argument("数值超出范围: \"" + text + "\"");
    return v;
}

}  // namespace durafin
