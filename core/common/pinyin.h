// Finding Chinese names by the initial letters of their pinyin, as users type them in a
// search box: "zsyh" finds 招商银行.
//
// The 3755 common characters of GB2312 (its first level) are stored in pinyin order, so a
// character's initial is the letter whose first character's GBK code is the last one at or
// below it. A few common characters with a second reading in stock names (银行 is "yinhang",
// 重庆 "chongqing") also answer to that reading's initial. Rarer characters have no initial
// and match only themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace durafin {

// For each character of `utf8`, the letters (lower case) it may be found by: its initials
// for a Chinese character, itself for a letter or digit (lowered), none for anything else.
std::vector<std::string> pinyin_initials(std::string_view utf8);

// True when `typed` (letters and digits, any case) names a run of consecutive characters of
// `utf8` by their initials. Empty `typed` matches nothing.
bool initials_contain(std::string_view utf8, std::string_view typed);

}  // namespace durafin
