/*
 * Rounds doubles into whole numbers, formats them as text and parses typed text back. Every
 * rounding path ends in checked_whole or the 32-bit test, so a value out of range throws
 * NumberOutOfRange holding the input rather than wrapping. grouped and at_most_decimals edit the
 * printf text of fixed. parse_number checks the syntax with is_decimal before strtod, so
 * hexadecimal, nan and inf never reach it.
 */
#include "core/common/numbers.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// r is the rounded value and x the input kept for the message; NaN and infinity fail the finite
// test, and 2^53 itself still passes.
std::int64_t checked_whole(double r, double x) {
    if (!std::isfinite(r) || std::fabs(r) > kWholeLimit) throw NumberOutOfRange(x);
    return static_cast<std::int64_t>(r);
}

// Optional sign, digits with at most one point (at least one digit), optional exponent.
bool is_decimal(const char* s, const char* end) {
    // The pointer walks sign, whole digits, fraction and exponent in that order, and anything left
    // over fails the last test: ".5" passes, "." has no digit, "1e" has no exponent digit.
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

// The range is tested after rounding: 2147483647.4 gives 2147483647, while 2147483647.5 rounds to
// the even 2147483648 and throws.
std::int32_t round32(double x) {
    double r = std::nearbyint(x);
    if (!std::isfinite(r) || !fits32(r)) throw NumberOutOfRange(x);
    return static_cast<std::int32_t>(r);
}

// With x = 0.125 and k = 2 the scaled 12.5 rounds to the even 12, giving 0.12; a scaled value past
// 2^53 throws.
double to_decimals(double x, int k) {
    double scale = std::pow(10.0, k);
    return static_cast<double>(round_half_even(x * scale)) / scale;
}

namespace {

// A double in the general format: its shortest text gives its significant digits and its
// exponent; ordinary magnitudes are shown in plain notation with those digits.
std::string general_format_of(double x, char* buf, char* end) {
    // For 1007.5 the shortest text "1.0075e+03" has 5 digits and exponent 3, so fixed gets 5 - 1 -
    // 3 = 1 decimal; for 0.003, "3e-03" gives 1 - 1 + 3 = 3 decimals.
    auto r = std::to_chars(buf, end, x, std::chars_format::scientific);
    const char* e = std::find(buf, r.ptr, 'e');
    const int digits =
        static_cast<int>(std::count_if(static_cast<const char*>(buf), e, [](char c) { return c >= '0' && c <= '9'; }));
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    if (exponent < -5 || exponent >= 15)
        return std::string(buf, static_cast<size_t>(r.ptr - buf));  // exponent form, as for huge or tiny values
    r = std::to_chars(buf, end, x, std::chars_format::fixed, std::max(0, digits - 1 - exponent));
    return std::string(buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace

std::string general_format(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0) return "0";
    char buf[400];
    // The value to show: x rounded to 15 significant digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    double shown = 0;
    if (std::from_chars(buf, r.ptr, shown).ec != std::errc())  // rounded past the largest double
        return std::string(buf, static_cast<size_t>(r.ptr - buf));
    // Formatting the 15-digit value cuts binary tails: 0.30000000000000004 rounds to
    // 3.00000000000000e-01 and prints as "0.3".
    return general_format_of(shown, buf, buf + sizeof buf);
}

std::string general_format(float x) {
    // Zero, NaN and infinities go to the double overload as they are; otherwise the float's
    // shortest text, read as a double, carries just those digits.
    if (!std::isfinite(x) || x == 0) return general_format(static_cast<double>(x));
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    double shortest = 0;
    std::from_chars(buf, r.ptr, shortest);
    return general_format(shortest);
}

std::string fixed(double x, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    std::string s = buf;
    // A negative value that rounds to zero prints as "-0.00"; when only '-', '0' and '.' remain,
    // the sign is dropped.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string grouped(double x, int decimals) {
    std::string s = fixed(x, decimals);
    const size_t sign = s[0] == '-' ? 1 : 0;
    size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    // Commas go in leftwards from the point in threes, never before the sign: "-1234567.80" gets
    // one at index 5, then at 2, giving "-1,234,567.80".
    for (size_t i = point; i > sign + 3; i -= 3) s.insert(i - 3, 1, ',');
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
    // "1e39" parses finite but exceeds the float maximum, and "1e400" overflows to infinity; this
    // one test refuses both.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw std::invalid_argument("数值超出范围: \"" + text + "\"");
    return v;
}

}  // namespace durafin
