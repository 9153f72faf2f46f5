/*
 * Looks up pinyin initials by GBK code. A table of where each initial's run of characters starts
 * is built once from the literals below, and each two-byte character of a name converted to GBK is
 * placed against it. pinyin_initials yields one entry per character, and initials_contain slides
 * the typed text across those entries.
 */
#include "core/common/pinyin.h"

#include <array>
#include <cctype>
#include <utility>

#include "core/common/text.h"

namespace durafin {

namespace {

// The first character of each initial in GB2312's pinyin order, and the last character of
// that order ("座"); i, u and v start no syllable.
constexpr std::string_view kLetters = "abcdefghjklmnopqrstwxyz";
// One per letter of kLetters, in rising GBK order, which the downward scan in initials_of relies
// on.
constexpr std::array<const char*, 23> kFirsts = {"啊", "芭", "擦", "搭", "蛾", "发", "噶", "哈", "击", "喀", "垃", "妈",
                                                 "拿", "哦", "啪", "期", "然", "撒", "塌", "挖", "昔", "压", "匝"};
constexpr const char* kLast = "座";

// Second readings common in securities' names, by their other initial.
constexpr std::array<std::pair<const char*, char>, 7> kOtherReadings = {
    {{"行", 'h'}, {"重", 'c'}, {"长", 'z'}, {"厦", 's'}, {"乐", 'y'}, {"藏", 'z'}, {"朝", 'z'}}};

int gbk_code(std::string_view utf8_char) {
    const std::string gbk = utf8_to_gbk(utf8_char);
    // High byte first, so codes compare in GBK order.
    return (static_cast<unsigned char>(gbk[0]) << 8) | static_cast<unsigned char>(gbk[1]);
}

struct Table {
    std::array<int, 23> firsts{};
    int last = 0;
    std::array<std::pair<int, char>, 7> others{};
};

const Table& table() {
    static const Table t = [] {
        Table made;
        for (size_t i = 0; i < kFirsts.size(); ++i) made.firsts[i] = gbk_code(kFirsts[i]);
        made.last = gbk_code(kLast);
        for (size_t i = 0; i < kOtherReadings.size(); ++i)
            made.others[i] = {gbk_code(kOtherReadings[i].first), kOtherReadings[i].second};
        return made;
    }();
    return t;
}

std::string initials_of(int code) {
    const Table& t = table();
    std::string letters;
    // Codes outside the first-level range get no letter and so match no typed text.
    if (code < t.firsts[0] || code > t.last) return letters;
    size_t i = t.firsts.size() - 1;
    while (code < t.firsts[i]) --i;
    letters += kLetters[i];
    for (const auto& [other, letter] : t.others)
        if (other == code && letters.find(letter) == std::string::npos) letters += letter;
    return letters;
}

}  // namespace

std::vector<std::string> pinyin_initials(std::string_view utf8) {
    // Lossy conversion turns bytes GBK lacks into '?', giving entries no letter matches.
    const std::string gbk = utf8_to_gbk(utf8, true);
    std::vector<std::string> letters;
    for (size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            letters.emplace_back(std::isalnum(b) ? std::string(1, static_cast<char>(std::tolower(b))) : "");
        } else if (i + 1 < gbk.size()) {
            letters.push_back(initials_of((b << 8) | static_cast<unsigned char>(gbk[++i])));
        }
    }
    return letters;
}

bool initials_contain(std::string_view utf8, std::string_view typed) {
    if (typed.empty()) return false;
    const std::vector<std::string> letters = pinyin_initials(utf8);
    // Windows start only where the typed text still fits, so text longer than the name never
    // matches; in "zsyh" against 招商银行, 行 answers to h through kOtherReadings.
    for (size_t start = 0; start + typed.size() <= letters.size(); ++start) {
        size_t k = 0;
        while (k < typed.size() && letters[start + k].find(static_cast<char>(
                                       std::tolower(static_cast<unsigned char>(typed[k])))) != std::string::npos)
            ++k;
        if (k == typed.size()) return true;
    }
    return false;
}

}  // namespace durafin
