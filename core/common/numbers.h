// Number rules shared by every calculation: rounding into 32-bit integers, 32-bit working
// values and the display formats of amounts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace durafin {

// Thrown when a rounding or truncation does not fit a 32-bit signed integer. The amounts
// are never wrapped silently; the command that met such a value stops with this message.
class NumberOutOfRange : public std::range_error {
public:
    explicit NumberOutOfRange(double value);
    double value() const { return value_; }

private:
    double value_;
};

// Working values that the calculations keep in 32 bits.
using Working = float;

// Nearest integer, halves to the even neighbour, as a 32-bit signed integer.
std::int32_t round_half_even(double x);

// Cut towards zero, as a 32-bit signed integer.
std::int32_t trunc32(double x);

// round(x * 10^k) * 10^-k, with the 32-bit rounding above.
double to_decimals(double x, int k);

// The general format: at most 15 significant digits, the shortest text that shows them,
// plain notation for ordinary magnitudes ("1007.5", "0.003", "-3", "0").
std::string general_format(double x);

// A 32-bit working value in the general format: the shortest text that reads back as the
// same 32-bit value (0.003f shows as "0.003", not as its widened double).
std::string general_format(float x);

// Fixed number of decimals, half to even on the decimal text ("%.2f").
std::string fixed(double x, int decimals);

// Parses a decimal number typed by a user or held in a text field; blanks around it are
// allowed. Throws std::invalid_argument naming the text when it is not a number.
double parse_number(const std::string& text);

}  // namespace durafin
