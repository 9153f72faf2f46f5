#include "core/common/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cerrno>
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

}  // namespace

NumberOutOfRange::NumberOutOfRange(double value)
    : std::range_error("数值超出整数范围: " + describe(value)), value_(value) {}

std::int32_t round_half_even(double x) {
    // nearbyint honours the current rounding mode, which is round-to-nearest-even unless
    // somebody changed it; the program never does.
    double r = std::nearbyint(x);
    if (!std::isfinite(r) || !fits32(r)) throw NumberOutOfRange(x);
    return static_cast<std::int32_t>(r);
}

std::int32_t trunc32(double x) {
    double r = std::trunc(x);
    if (!std::isfinite(r) || !fits32(r)) throw NumberOutOfRange(x);
    return static_cast<std::int32_t>(r);
}

double to_decimals(double x, int k) {
    double scale = std::pow(10.0, k);
    return round_half_even(x * scale) / scale;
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

double parse_number(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end == begin) throw std::invalid_argument("不是数字: \"" + text + "\"");
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(v)) throw std::invalid_argument("不是数字: \"" + text + "\"");
    return v;
}

}  // namespace durafin
