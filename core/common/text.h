// Text helpers: the program keeps text as UTF-8 and measures widths as the GBK bytes the
// same text takes in the fixed-width fields and printed columns.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace durafin {

// Raised when text cannot be converted between GBK and UTF-8.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string trim(std::string_view s);        // blanks, tabs, CR and LF at both ends
std::string trim_right(std::string_view s);  // trailing blanks only
std::string to_lower_ascii(std::string_view s);
std::string to_upper_ascii(std::string_view s);

// Bytes the UTF-8 text takes in GBK: one per ASCII character, two per other character
// (characters GBK cannot hold count as two, the width of the replacement they get).
int gbk_width(std::string_view utf8);

// The longest prefix whose GBK width is at most `width`, never splitting a character.
std::string cut_gbk(std::string_view utf8, int width);

// Pads with blanks to `width` GBK bytes (text already wider is returned cut to the width).
std::string pad_right(std::string_view utf8, int width);
std::string pad_left(std::string_view utf8, int width);

// GBK <-> UTF-8 through iconv. `lossy` replaces what does not convert by "?" instead of
// throwing; foreign files use it so that one bad byte never hides a whole row.
std::string gbk_to_utf8(std::string_view gbk, bool lossy = false);
std::string utf8_to_gbk(std::string_view utf8, bool lossy = false);

// Text of any code page iconv knows ("CP1252", "UTF-8") to UTF-8, with the same `lossy` rule.
std::string charset_to_utf8(std::string_view bytes, const std::string& charset, bool lossy = false);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// The text as it is, when it is well-formed UTF-8 of characters that the GBK code page of
// the table fields can hold; otherwise std::invalid_argument naming the first character
// that GBK cannot hold.
std::string gbk_storable(std::string_view utf8);

}  // namespace durafin
