// Day-line files and code tables of quote programs: the real 32-byte files read in place,
// synthetic conversions of one of them to the other price encodings, malformed files made
// here, the file-name rules of each source key, the format test with scripted answers.
#include "core/marketdata/day_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "support/temp_dir.h"

namespace durafin::marketdata {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Every test of the DayFiles fixture skips when this folder is absent; the DayFileNames tests and
// the malformed-file test do not need it.
const fs::path kDayline = fs::path(DURAFIN_REAL_FIXTURES) / "dayline";

// Both markets share one subpath, so each case reads its own folder. Records are 32 bytes long,
// with price type "2", the type of the real files.
QuoteSource generic(const std::string& path, const std::string& sub) {
    QuoteSource s;
    s.hqcode = "tdx", s.path = path, s.shsubpath = s.szsubpath = sub, s.shhead = "sh", s.szhead = "sz";
    s.tail = "day", s.length = 32, s.type = "2";
    return s;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string bytes_of(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Reads in host byte order, and the caller keeps at + 4 within the buffer. put writes back the
// same way.
std::uint32_t u32(const std::string& b, size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put(std::string& b, size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The real 32-byte file converted record by record to another encoding and record length.
fs::path converted(const fs::path& dir, int type, int length) {
    const std::string in = bytes_of(kDayline / "tradingmaster" / "sh600400.day");
    std::string out;
    // Only whole 32-byte records are converted; a trailing partial record is dropped.
    for (size_t at = 0; at + 32 <= in.size(); at += 32) {
        // Each record is zero-filled to the target length. Only the date and the four prices at 4,
        // 8, 12 and 16 are copied, so for 40-byte records the last 20 bytes are zero.
        std::string rec(static_cast<size_t>(length), '\0');
        std::uint32_t date = u32(in, at);
        // Type 1 stores the date and the prices bitwise complemented; the other types store them
        // as they are.
        put(rec, 0, type == 1 ? ~date : date);
        for (size_t f = 4; f <= 16; f += 4) {
            const std::uint32_t cents = u32(in, at + f);
            // The real file holds hundredths, so 599 becomes the float 5.99 for type 0. Types 1
            // and 3 store thousandths instead: 599 x 10 = 5990.
            if (type == 0) {
                const float price = static_cast<float>(cents) / 100;
                std::memcpy(rec.data() + f, &price, 4);
            } else {
                put(rec, f, type == 1 ? ~(cents * 10) : cents * 10);
            }
        }
        out += rec;
    }
    // Each type and length gets its own file name, so the cases of one test do not overwrite each
    // other.
    fs::path file = dir / ("t" + std::to_string(type) + "_" + std::to_string(length) + ".day");
    std::ofstream(file, std::ios::binary) << out;
    return file;
}

class DayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kDayline)) GTEST_SKIP() << kDayline << " is missing";
    }
    test::TempDir dir;
};

TEST_F(DayFiles, RealFilesGiveTheirLastClose) {
    struct Case {
        const char* folder;
        const char* code;
        double price;
    };
    for (const Case& c : {Case{"tradingmaster", "600400", 5.99}, Case{"tradingmaster", "699001", 3376.5},
                          Case{"RetroFuns", "600050", 4.85},  // file name in upper case
                          Case{"RetroFuns", "999999", 3218.05}, Case{"RetroFuns", "300104", 0.18},
                          Case{"RetroFuns", "399001", 12907.45}, Case{"studyRust", "000001", 14.04},
                          Case{"studyRust", "000002", kNoPrice}}) {
        SCOPED_TRACE(c.code);
        // The subpath carries a leading backslash, as the source rows store it. readprice must
        // join it under kDayline on any platform.
        EXPECT_DOUBLE_EQ(readprice(generic(kDayline.string(), std::string("\\") + c.folder), c.code), c.price);
    }
}

TEST_F(DayFiles, EveryEncodingOfTheSameDaysGivesTheSamePrice) {
    struct Case {
        int type, length;
    };
    for (const Case& c : {Case{0, 32}, Case{1, 40}, Case{1, 32}, Case{3, 40}}) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.length));
        // last_close reads the close of the last record; whichever encoding is used, the test's
        // days must give the same 5.99.
        EXPECT_DOUBLE_EQ(last_close(converted(dir.path(), c.type, c.length), c.length, c.type), 5.99);
    }
    EXPECT_DOUBLE_EQ(last_close(kDayline / "tradingmaster" / "sh600400.day", 32, 2), 5.99);
}

TEST(DayFileNames, EachKeyHasItsRules) {
    struct Case {
        const char* key;
        const char* code;
        const char* file;
    };
    // Keys match regardless of case, as HJIN and hjin show. For qlong and tdx, 699001 is read from
    // the Shanghai file of 000001. A key not listed here, ml30, takes the generic form of subpath,
    // head and tail.
    for (const Case& c : {Case{"HJIN", "600000", "/q/exe/lineday/sh/sh600000.psd"},
                          Case{"hjin", "0001", "/q/exe/lineday/sz/sz0001.psd"},
                          Case{"slon", "600000", "/q/data/sh/day/600000.day"},
                          Case{"slon", "1234", "/q/data/sz/day/1234.day"},
                          Case{"eye98", "600000", "/q/stkdt/ha600000.dat"},
                          Case{"eye98", "0001", "/q/stkdt/za0001.dat"},
                          Case{"qlong", "0005", "/q/hkse/day/0005.1dy"},
                          Case{"qlong", "999998", "/q/hkse/day/999998.1dy"},
                          Case{"qlong", "000001", "/q/sznse/day/000001.day"},
                          Case{"qlong", "499999", "/q/sznse/day/499999.day"},
                          Case{"qlong", "000300", "/q/shase/day/000300.day"},
                          Case{"qlong", "699001", "/q/shase/day/000001.day"},
                          Case{"qlong", "600000", "/q/shase/day/600000.day"},
                          Case{"qlong", "999", "/q/hkse/day/999.1dy"},
                          Case{"tdx", "0700", "/q/hkse/day/0700.day"},
                          Case{"tdx", "000001", "/q/vipdoc/sz/lday/sz000001.day"},
                          Case{"tdx", "000000", "/q/vipdoc/sh/lday/sh000000.day"},
                          Case{"tdx", "499999", "/q/vipdoc/sh/lday/sh499999.day"},
                          Case{"tdx", "000300", "/q/vipdoc/sh/lday/sh000300.day"},
                          Case{"tdx", "699001", "/q/vipdoc/sh/lday/sh000001.day"},
                          Case{"ml30", "IF2509", "/q/vipdoc/sh/lday/shIF2509.day"}}) {
        SCOPED_TRACE(std::string(c.key) + " " + c.code);
        QuoteSource s = generic("/q", "");
        // The subpaths are stored with backslashes, while the expected file names use forward
        // slashes.
        s.hqcode = c.key, s.shsubpath = "\\vipdoc\\sh\\lday", s.szsubpath = "\\vipdoc\\sz\\lday";
        std::optional<fs::path> f = day_file(s, c.code);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->string(), c.file);
    }
    // An empty code, a path climbing out of the folder, a code with a blank and a non-ASCII code
    // all give no file name.
    for (const char* bad : {"", "../../etc/x", "60 000", "中国"}) EXPECT_FALSE(day_file(generic("/q", ""), bad)) << bad;
}

TEST(DayFileNames, ALayoutThatCannotBeReadIsRefusedBeforeReading) {
    QuoteSource s = generic("/q", "");
    // The path /q does not exist, so the exception proves that the layout is checked before any
    // file is opened.
    for (double length : {0.0, 19.0, 32.5}) {
        s.length = length;
        EXPECT_THROW(readprice(s, "600000"), SourceLayoutError) << length;
    }
    s.length = 32;
    for (const char* type : {"", "4", "x"}) {
        s.type = type;
        EXPECT_THROW(readprice(s, "600000"), SourceLayoutError) << type;
    }
}

// Answers Yes to the listed questions only, and records every text.
class Answers : public Prompter {
public:
    explicit Answers(std::vector<std::string> yes) : yes_(std::move(yes)) {}
    void inform(const std::string& text) override { said.push_back(text); }
    // Only an exact match gets Yes, so a question with different padding or wording is answered
    // No.
    bool ask(const std::string& text) override {
        asked.push_back(text);
        return std::find(yes_.begin(), yes_.end(), text) != yes_.end();
    }
    std::vector<std::string> said, asked;

private:
    std::vector<std::string> yes_;
};

TEST_F(DayFiles, FormatTestFindsLengthAndEncodingFromTheAnswers) {
    const std::string date = "20150116这是最近日期吗? 请仔细回答!", price = "5.99这是最近价格吗?";
    Answers real({date, price});
    // For each candidate length the test asks the date question, then asks the price question for
    // each encoding until one is confirmed.
    DayFormat f = test_day_format(kDayline / "tradingmaster" / "sh600400.day", real);
    EXPECT_EQ(f.length, 32);
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(real.asked.size(), 9u + 3u);                       // n = 24 … 32, then float, x0.001, x0.01
    EXPECT_EQ(real.asked[9], "   这是最近价格吗? 请仔细回答!");  // 599 read as a float is tiny: "#.##" shows nothing
    EXPECT_EQ(real.said, (std::vector<std::string>{"记录长度是32", "价格数据类型是2, 和慧眼,建功相同"}));

    Answers forty({date, price});
    // The converted 40-byte thousandths file must be recognised as length 40 and type 3.
    f = test_day_format(converted(dir.path(), 3, 40), forty);
    EXPECT_EQ(f.length, 40);
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(forty.said, (std::vector<std::string>{"记录长度是40", "价格数据类型是3,和钱龙相同"}));

    // The complemented date is shown with different padding, so the Yes list must carry that exact
    // text. Any change to the order of the tries changes the count of 43 questions.
    Answers complemented({"20150116  这是最近日期吗? 请仔细回答!", price});
    f = test_day_format(converted(dir.path(), 1, 40), complemented);
    EXPECT_EQ(f.length, 40);
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(complemented.asked.size(), 22u + 17u + 4u);
    EXPECT_EQ(complemented.said,
              (std::vector<std::string>{"记录长度是40;可能是胜龙格式.", "价格数据类型是1, 和胜龙相同"}));

    // Only the date is confirmed, so no encoding is accepted: the length is 32 and type stays
    // empty. The first price question shows 5.99 read as a float.
    Answers refused({date});
    f = test_day_format(converted(dir.path(), 0, 32), refused);
    EXPECT_EQ(f.length, 32);
    EXPECT_FALSE(f.type);
    EXPECT_EQ(refused.asked[9], "5.99   这是最近价格吗? 请仔细回答!");
    EXPECT_EQ(refused.said.back(), "抱歉,要么记录长度错了,要么你骗我,要么因为我能耐有限, 只好放弃!");
}

// Files made here, so they run without the real files: a missing file, one shorter than a
// record and one whose close is NaN have no price; one too short for a date has no format.
TEST(MalformedDayFiles, HaveNoPriceAndNoFormat) {
    test::TempDir dir;
    EXPECT_DOUBLE_EQ(last_close(dir.path() / "none.day", 32, 2), kNoPrice);
    // Thirty-one bytes are one short of a 32-byte record.
    std::ofstream(dir.path() / "short.day", std::ios::binary) << std::string(31, '\1');
    EXPECT_DOUBLE_EQ(last_close(dir.path() / "short.day", 32, 2), kNoPrice);
    std::string nan(32, '\0');
    const float q = std::numeric_limits<float>::quiet_NaN();
    // The close at offset 16 is a NaN read with type 0, and it must give kNoPrice rather than NaN.
    std::memcpy(nan.data() + 16, &q, 4);
    std::ofstream(dir.path() / "nan.day", std::ios::binary) << nan;
    EXPECT_DOUBLE_EQ(last_close(dir.path() / "nan.day", 32, 0), kNoPrice);

    // At 23 bytes the file is shorter than the smallest length tried, so no question is asked.
    std::ofstream(dir.path() / "tiny.day", std::ios::binary) << std::string(23, '\1');
    Answers none({});
    const DayFormat f = test_day_format(dir.path() / "tiny.day", none);
    EXPECT_FALSE(f.length);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(none.said, (std::vector<std::string>{"没法找到日期字段,放弃测试"}));
}

TEST(CodeTables, RecordsGiveCodeAndNameAndBadLayoutsAreRefused) {
    test::TempDir dir;
    const fs::path file = dir.path() / "sz.cod";
    // 20-byte records, code at 3 (6 bytes), name at 10 (8 bytes, GBK, NUL or blank padded).
    const std::string table =
        "  999999 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0   "s + "  A00001 \xCD\xE2\0\0\0\0\0\0   "s + "  0001";
    std::ofstream(file, std::ios::binary) << table;
    // Positions are one-based: code at 3, record length 20, name length 8, name at 10, code length
    // 6. The final "  0001" is shorter than a record and gives no entry.
    const CodeLayout layout{3, 20, 8, 10, 6};
    EXPECT_EQ(read_code_table(file, layout),
              (std::vector<std::pair<std::string, std::string>>{{"999999", "浦发银行"}, {"A00001", "外"}}));
    // A name at 14 with 8 bytes would end at 21, past the 20-byte record. A start of 0 is refused
    // because positions are one-based.
    EXPECT_THROW(read_code_table(file, {3, 20, 8, 14, 6}), std::invalid_argument);  // name past the record
    EXPECT_THROW(read_code_table(file, {0, 20, 8, 10, 6}), std::invalid_argument);
    // A missing file is a runtime_error, not an invalid_argument like the layout faults.
    EXPECT_THROW(read_code_table(dir.path() / "none.cod", layout), std::runtime_error);

    QuoteSource s;
    s.hqcode = "eye98";
    // eye98 has no code tables. For tdx, each market whose code file is set adds one table, and an
    // empty subtab leaves just a backslash before the file name.
    EXPECT_FALSE(code_tables(s));
    s.hqcode = "tdx", s.szsubtab = "\\T0002", s.szcodefile = "szm.tnf", s.szc1 = 1, s.szlen = 314;
    EXPECT_EQ(code_tables(s)->size(), 1u);
    s.shcodefile = "shm.tnf";
    EXPECT_EQ(code_tables(s)->at(1).file, "\\shm.tnf");
}

}  // namespace
}  // namespace durafin::marketdata
