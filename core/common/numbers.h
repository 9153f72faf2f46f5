// Number rules shared by every calculation: rounding into 32-bit integers, 32-bit working
// values and the display formats of amounts.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace durafin {

// Thrown when a rounding or truncation has no exact whole-number result: beyond 2^53 no
// 64-bit float holds every whole number, and a 32-bit field cannot take more than 32 bits.
// Values are never wrapped silently; the command that met such a value stops with this message.
class NumberOutOfRange : public std::range_error {
public:
    explicit NumberOutOfRange(double value);
    double value() const { return value_; }

private:
    double value_;
};

// Working values that the calculations keep in 32 bits.
using Working = float;

// The largest whole number up to which every whole number is a 64-bit float: 2^53.
inline constexpr double kWholeLimit = 9007199254740992.0;

// Nearest whole number, halves to the even neighbour. Works in 64 bits, so amounts past
// 2,147,483,647 are rounded like small ones; beyond 2^53 it throws NumberOutOfRange.
std::int64_t round_half_even(double x);

// Cut towards zero, as a whole number in 64 bits (up to 2^53, as above).
std::int64_t trunc_whole(double x);

// Cut towards zero, as a 32-bit signed integer (for the integer fields of the tables).
std::int32_t trunc32(double x);

// Nearest whole number, halves to the even neighbour, as a 32-bit signed integer: the
// rounding of the fund's money rules. Throws NumberOutOfRange outside the 32-bit range.
std::int32_t round32(double x);

// round(x * 10^k) * 10^-k, with the rounding above.
double to_decimals(double x, int k);

// A ratio stored in 32 bits as the decimal it was typed as (0.8f is 0.800000012 widened):
// six decimals, more than a ratio is typed with and fewer than 32 bits keep.
inline double ratio_as_typed(float ratio) { return std::nearbyint(static_cast<double>(ratio) * 1e6) / 1e6; }

// The general format: at most 15 significant digits, the shortest text that shows them,
// plain notation for ordinary magnitudes ("1007.5", "0.003", "-3", "0").
std::string general_format(double x);

// A 32-bit working value in the general format: the shortest text that reads back as the
// same 32-bit value (0.003f shows as "0.003", not as its widened double).
std::string general_format(float x);

// Fixed number of decimals, half to even on the decimal text ("%.2f").
std::string fixed(double x, int decimals);

// Fixed decimals with thousands separators, for amounts on screen ("1,234,567.80").
std::string grouped(double x, int decimals);

// At most `decimals` decimals, trailing zeros dropped ("41.85", "3886.4", "0").
std::string at_most_decimals(double x, int decimals);

// Parses a decimal number typed by a user or held in a text field; blanks around it are
// allowed. Only plain decimal notation is taken (digits, one point, an exponent): "0x10",
// "nan" and "inf" are not numbers, and a value outside the range of a 32-bit float
// ("1e39") is refused, since every number typed may become a 32-bit working value.
// Throws std::invalid_argument naming the text.
double parse_number(const std::string& text);

}  // namespace durafin
