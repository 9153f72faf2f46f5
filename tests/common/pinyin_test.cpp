// Finding names by their pinyin initials: every initial of the table, second readings,
// letters and digits in names, and characters outside the common set.
#include <gtest/gtest.h>

#include "core/common/pinyin.h"

namespace durafin {
namespace {

std::string first_initials(std::string_view utf8) {
    std::string joined;
    for (const std::string& letters : pinyin_initials(utf8)) joined += letters.empty() ? '_' : letters[0];
    return joined;
}

TEST(Pinyin, EachCharacterGivesItsInitial) {
    // The first and last character of every initial's run, and names as the stock list holds them.
    EXPECT_EQ(first_initials("啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝座"), "abcdefghjklmnopqrstwxyzz");
    EXPECT_EQ(first_initials("澳八层丹二飞过和继柯龙每诺欧盘强瑞送天武兴易中"), "abcdefghjklmnopqrstwxyz");
    EXPECT_EQ(first_initials("万科Ａ"), "wk_");  // a full-width letter is not one the user types
    EXPECT_EQ(first_initials("300ETF"), "300etf");
    EXPECT_EQ(first_initials("ST东航"), "stdh");
    EXPECT_EQ(first_initials("泸州老窖"), "_zlj");  // 泸 is outside the common characters
    EXPECT_TRUE(pinyin_initials("").empty());
}

TEST(Pinyin, TypedInitialsFindARunOfCharacters) {
    const struct {
        const char* name;
        const char* typed;
        bool found;
    } cases[] = {
        {"招商银行", "zsyh", true}, {"招商银行", "ZSYH", true}, {"招商银行", "yh", true},
        {"招商银行", "yx", true},   {"招商银行", "zh", false},  {"招商银行", "zsyhx", false},
        {"重庆啤酒", "cqpj", true}, {"中国重工", "zgzg", true}, {"长江电力", "cjdl", true},
        {"300ETF", "300e", true},   {"300ETF", "etf", true},    {"招商银行", "", false},
        {"招商银行", "z y", false},
    };
    for (const auto& c : cases) EXPECT_EQ(initials_contain(c.name, c.typed), c.found) << c.name << " " << c.typed;
}

}  // namespace
}  // namespace durafin
