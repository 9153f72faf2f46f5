/*
 * Tests check the GBK helpers. Widths count GBK bytes, two for a Chinese or full-width character
 * and one for ASCII, and cutting and padding work to such widths without splitting a character.
 * Trimming and ASCII lowering leave other text alone, and GBK and UTF-8 convert both ways,
 * throwing EncodingError on a truncated character unless asked to substitute ?.
 */
#include "core/common/text.h"

#include <gtest/gtest.h>

namespace durafin {
namespace {

TEST(Text, WidthsCountGbkBytes) {
    EXPECT_EQ(gbk_width("600000"), 6);
    EXPECT_EQ(gbk_width("浦发银行"), 8);
    EXPECT_EQ(gbk_width("万科Ａ"), 6);  // a full-width letter is two bytes too
    EXPECT_EQ(gbk_width(""), 0);
}

TEST(Text, CutNeverSplitsACharacter) {
    struct Case {
        const char* text;
        int width;
        const char* cut;
    } cases[] = {{"浦发银行", 8, "浦发银行"},
                 {"浦发银行", 7, "浦发银"},
                 {"浦发银行", 1, ""},
                 {"A股指数", 4, "A股"},
                 {"abc", 0, ""},
                 {"现金xj", 5, "现金x"}};
    // Widths are in bytes: 7 holds only three two-byte characters, 1 holds none, and 5 fits two
    // characters plus one ASCII letter.
    for (const auto& c : cases) EXPECT_EQ(cut_gbk(c.text, c.width), c.cut) << c.text << " " << c.width;
}

TEST(Text, PadsToGbkWidth) {
    EXPECT_EQ(pad_right("浦发", 6), "浦发  ");
    EXPECT_EQ(pad_left("浦发", 6), "  浦发");
    EXPECT_EQ(pad_right("浦发银行", 5), "浦发 ");  // cut first, then padded to the width
    EXPECT_EQ(gbk_width(pad_right("万科Ａ", 10)), 10);
}

TEST(Text, TrimsAndLowers) {
    EXPECT_EQ(trim("  600000 \r\n"), "600000");
    EXPECT_EQ(trim_right("  xj  "), "  xj");
    EXPECT_EQ(to_lower_ascii("RMB现金"), "rmb现金");
}

TEST(Text, ConvertsGbkAndUtf8BothWays) {
    const std::string gbk = "\xC6\xD6\xB7\xA2";  // 浦发
    EXPECT_EQ(gbk_to_utf8(gbk), "浦发");
    EXPECT_EQ(utf8_to_gbk("浦发"), gbk);
    EXPECT_EQ(gbk_to_utf8(utf8_to_gbk("上证指数 000001")), "上证指数 000001");
    EXPECT_THROW(gbk_to_utf8("\xC6"), EncodingError);  // a lead byte without its second byte
    // The true argument makes an invalid byte come out as ? in place of throwing.
    EXPECT_EQ(gbk_to_utf8("A\xFF"
                          "B",
                          true),
              "A?B");
    EXPECT_TRUE(is_valid_utf8("浦发"));
    EXPECT_FALSE(is_valid_utf8(gbk));
}

}  // namespace
}  // namespace durafin
