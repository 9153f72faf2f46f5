// Foreign dBASE tables: the real files other programs wrote, broken files, and the writer
// checked by the reader and by another dBASE implementation (python3-dbf).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/common/text.h"
#include "core/tables/dbase_file.h"
#include "support/temp_dir.h"

namespace durafin::tables {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::HasSubstr;

// Joins the fixture root and the relative path with "/".
std::string real(const std::string& relative) { return std::string(DURAFIN_REAL_FIXTURES) + "/" + relative; }

// Skips rather than fails when the folder of third-party files is absent, so these tests pass on
// machines without them.
class DbaseRealFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(DURAFIN_REAL_FIXTURES))
            GTEST_SKIP() << "folder of real third-party files " << DURAFIN_REAL_FIXTURES << " is missing";
    }
};

// Turns field_index's negative result into an exception, so a misspelt field name fails the test
// instead of indexing with -1. The lower-case "s1" used below relies on the lookup ignoring ASCII
// case.
int column(const DbaseReader& r, const char* name) {
    int i = r.field_index(name);
    if (i < 0) throw std::runtime_error(std::string("no field ") + name);
    return i;
}

// The first record whose `field` reads `text`; -1 when none does.
int find(const DbaseReader& r, const char* field, const std::string& text) {
    // A linear scan over every record comparing decoded text.
    const int f = column(r, field);
    for (int i = 0; i < r.record_count(); ++i)
        if (r.text(i, f) == text) return i;
    return -1;
}

std::string slurp(const fs::path& p) {
    // Binary mode keeps every byte as stored, with no newline translation, because the tests patch
    // exact offsets.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const fs::path& p, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Passes only when a DbaseError is thrown whose message contains both the path and the fragment.
// No exception at all adds a failure, and any other exception type escapes and fails the test.
void expect_dbase_error(const std::function<void()>& f, const std::string& path, const std::string& fragment) {
    try {
        f();
        ADD_FAILURE() << "no DbaseError; expected one saying " << fragment;
    } catch (const DbaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
        EXPECT_THAT(e.what(), HasSubstr(fragment));
    }
}

// ---- the exchange files ----------------------------------------------------------------------

TEST_F(DbaseRealFile, Show2003Of2010ReportsTheDeletedIndexRowsAndReadsThem) {
    DbaseReader r(real("exchange-dbf/mock-stock_2010-11/SHOW2003.DBF"));
    // ASSERT rather than EXPECT, so the fixed record indices used later, up to 2350, are known to
    // be in range.
    ASSERT_EQ(r.record_count(), 2351);
    ASSERT_EQ(r.fields().size(), 30u);
    EXPECT_EQ(r.encoding(), DbaseEncoding::Gbk);
    const int s1 = column(r, "s1"), s2 = column(r, "S2"), s6 = column(r, "S6"), s8 = column(r, "S8"),
              s9 = column(r, "S9"), s10 = column(r, "S10"), s19 = column(r, "S19");

    // The special record: time in S2, trading date in the numeric S6, "-" and "-.---" as no value.
    EXPECT_TRUE(r.deleted(0));
    EXPECT_EQ(r.text(0, s1), "000000");
    EXPECT_EQ(r.text(0, s2), "122834");
    EXPECT_EQ(r.number(0, s6), 20101118.0);
    EXPECT_EQ(r.number(0, s8), std::nullopt);
    EXPECT_EQ(r.number(0, s19), std::nullopt);

    // The Shanghai composite index is flagged deleted and holds its data.
    EXPECT_TRUE(r.deleted(1));
    EXPECT_EQ(r.text(1, s1), "000001");
    EXPECT_EQ(r.text(1, s2), "上证指数");
    EXPECT_EQ(r.number(1, s8), 2856.357);
    EXPECT_EQ(r.number(1, s10), std::nullopt);
    EXPECT_EQ(r.text(find(r, "S1", "000008"), s2), "综合指数");

    // Counts flagged records, flagged records whose code starts with "000", and S10 cells whose
    // text is "-.---" and that have no number. The file gives 148 of the last two.
    int flagged = 0, flagged_index_rows = 0, no_ask = 0;
    for (int i = 0; i < r.record_count(); ++i) {
        if (r.deleted(i)) {
            ++flagged;
            if (r.text(i, s1).starts_with("000")) ++flagged_index_rows;
        }
        if (r.text(i, s10) == "-.---" && !r.number(i, s10)) ++no_ask;
    }
    EXPECT_EQ(flagged, 345);
    EXPECT_EQ(flagged_index_rows, 148);
    EXPECT_EQ(no_ask, 148);

    // ASSERT_GE guards against find's -1 before it is used as a record index.
    const int pf = find(r, "S1", "600000");
    ASSERT_GE(pf, 0);
    EXPECT_FALSE(r.deleted(pf));
    EXPECT_EQ(r.text(pf, s2), "浦发银行");
    EXPECT_EQ(r.number(pf, s8), 13.21);
    EXPECT_EQ(r.number(pf, s9), 13.2);

    // The last record ends the file: there is no 0x1A byte after it.
    EXPECT_EQ(r.text(2350, s1), "939988");
    EXPECT_EQ(r.text(2350, s2), "密码服务");
    EXPECT_FALSE(r.deleted(2350));
}

TEST_F(DbaseRealFile, Show2003Of2016FlagsOnlyTheSpecialRecordAndHasBlankNumbers) {
    DbaseReader r(real("exchange-dbf/ChinaStock_2016-05/show2003.dbf"));
    ASSERT_EQ(r.record_count(), 1792);
    int flagged = 0;
    for (int i = 0; i < r.record_count(); ++i) flagged += r.deleted(i);
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(r.deleted(0));
    EXPECT_EQ(r.number(0, column(r, "S11")), 1111111111.0);
    EXPECT_EQ(r.text(1, column(r, "S2")), "上证指数");
    EXPECT_EQ(r.number(1, column(r, "S8")), 2826.19);
    // A cell of all blanks has no value, while S9 below reads as 0.0; the reader keeps blank and
    // zero apart.
    EXPECT_EQ(r.number(1, column(r, "S13")), std::nullopt);  // all blanks
    EXPECT_EQ(r.number(1, column(r, "S9")), 0.0);
}

TEST_F(DbaseRealFile, SjshqNamesKeepTheirInnerBlanks) {
    DbaseReader r2010(real("exchange-dbf/mock-stock_2010-11/SJSHQ.DBF"));
    EXPECT_EQ(r2010.record_count(), 1742);
    const int name = column(r2010, "HQZQJC");
    // Record 0 is the special record, whose name field holds a date as text.
    EXPECT_EQ(r2010.text(0, name), "20101118");
    EXPECT_EQ(r2010.text(1, name), "深发展Ａ");
    // The blanks inside the name survive decoding.
    EXPECT_EQ(r2010.text(2, name), "万  科Ａ");
    EXPECT_EQ(r2010.number(2, column(r2010, "HQZJCJ")), 8.24);
    EXPECT_EQ(r2010.number(2, column(r2010, "HQCJJE")), 300834516.69);

    // Header year byte 116 and a closing 0x1A.
    DbaseReader r2016(real("exchange-dbf/ChinaStock_2016-03/sjshq.dbf"));
    EXPECT_EQ(r2016.record_count(), 4712);
    EXPECT_EQ(r2016.text(2, name), "万科Ａ");
    EXPECT_EQ(r2016.number(2, column(r2016, "HQZJCJ")), 0.0);
    EXPECT_EQ(r2016.number(2, column(r2016, "HQJSD1")), -24.43);
}

TEST_F(DbaseRealFile, SjsxxDatesAndTheNulInsideANumber) {
    DbaseReader r(real("exchange-dbf/mock-stock_2010-11/SJSXX.DBF"));
    EXPECT_EQ(r.record_count(), 1713);
    const int listed = column(r, "XXSSRQ"), dated = column(r, "XXDJRQ"), face = column(r, "XXMGMZ");
    EXPECT_EQ(r.text(0, column(r, "XXYWJC")), "Special Record");
    EXPECT_EQ(r.date(0, listed), Date{});  // blanks
    EXPECT_EQ(r.date(1, listed), Date(1991, 6, 6));
    EXPECT_EQ(r.date(1, dated), Date{});                   // "       0"
    EXPECT_EQ(r.number(1, face), 1.0);                     // "  1.00\0"
    EXPECT_EQ(r.number(0, face), std::nullopt);            // blanks
    EXPECT_EQ(r.number(1, column(r, "XXJSFL")), 0.01875);  // ".018750"
    EXPECT_EQ(r.text(2, column(r, "XXZQJC")), "万  科Ａ");
    const int bond = find(r, "XXZQDM", "100505");
    ASSERT_GE(bond, 0);
    EXPECT_EQ(r.text(bond, column(r, "XXZQJC")), "国债0505");
    EXPECT_EQ(r.date(bond, listed), Date(2010, 5, 25));
    EXPECT_EQ(r.date(bond, dated), Date(2012, 5, 25));
    EXPECT_EQ(r.number(bond, face), 100.0);
}

// ---- encodings -------------------------------------------------------------------------------

TEST_F(DbaseRealFile, EncodingComesFromTheCpgThenTheMarkThenGbk) {
    // Each case names the file, a record and field to decode, and the encoding and charset the
    // reader must report for that file.
    struct Case {
        const char* file;
        const char* field;
        int record;
        const char* text;
        DbaseEncoding encoding;
        const char* charset;
    };
    const Case cases[] = {
        {"dbf-gbk/go-shapefile/bou2_4p.dbf", "NAME", 0, "黑龙江省", DbaseEncoding::Gbk, "GBK"},
        {"dbf-gbk/go-shapefile/bou2_4p.dbf", "NAME", 1, "内蒙古自治区", DbaseEncoding::Gbk, "GBK"},
        {"dbf-gbk/dbase-rs/cp936.dbf", "TEST", 0, "测试中文", DbaseEncoding::Gbk, "GBK"},
        {"dbf-gbk/javadbf/gbk.dbf", "设计编号", 0, "201500256-059K-001-001牡丹江林口朝阳", DbaseEncoding::Gbk, "GBK"},
        {"dbf-gbk/ChinaAdminDivisonSHP-utf8cpg/province.dbf", "PR_NAME", 0, "北京市", DbaseEncoding::Utf8, "UTF-8"},
        {"dbf-versions/javadbf-fixtures/cp1251.dbf", "NAME", 0, "амбулаторно-поликлиническое", DbaseEncoding::Other,
         "CP1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DbaseReader r(real(c.file));
        EXPECT_EQ(r.encoding(), c.encoding);
        EXPECT_EQ(r.charset(), c.charset);
        EXPECT_EQ(r.text(c.record, column(r, c.field)), c.text);
    }
}

TEST(DbaseEncodings, ACpgFileNamesTheEncoding) {
    test::TempDir dir;
    const std::string path = (dir.path() / "t.dbf").string();
    // The writer marks its file GBK in the header, so each case below shows the .cpg overriding
    // that mark.
    DbaseWriter w(path, {{"NAME", 'C', 8, 0}});
    w.append({std::string("上证")});
    w.finish();
    const struct {
        const char* cpg;
        DbaseEncoding encoding;
        const char* charset;
    } cases[] = {
        {"UTF-8\n", DbaseEncoding::Utf8, "UTF-8"}, {"utf8", DbaseEncoding::Utf8, "UTF-8"},
        {"936\r\n", DbaseEncoding::Gbk, "GBK"},    {" GBK ", DbaseEncoding::Gbk, "GBK"},
        {"1251", DbaseEncoding::Other, "CP1251"},  {"ISO-8859-1", DbaseEncoding::Other, "ISO-8859-1"},
        {"", DbaseEncoding::Gbk, "GBK"},  // an empty .cpg leaves the header's mark 0x4D
    };
    // Each pass rewrites t.cpg and opens a new reader, because the .cpg is read when the reader is
    // constructed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpg);
        spit(dir.path() / "t.cpg", c.cpg);
        DbaseReader r(path);
        EXPECT_EQ(r.encoding(), c.encoding);
        EXPECT_EQ(r.charset(), c.charset);
    }
    // Read as UTF-8, the GBK bytes of 上证 (C9 CF D6 A4) lose C9 and CF, which start no
    // valid sequence; D6 A4 happens to be valid UTF-8 and stays.
    spit(dir.path() / "t.cpg", "UTF-8");
    EXPECT_EQ(DbaseReader(path).text(0, 0), "??\xD6\xA4");
    spit(dir.path() / "t.cpg", "no-such-code");
    // A .cpg naming an encoding the reader does not know is refused when the file is opened, not
    // when a cell is read.
    expect_dbase_error([&] { DbaseReader r(path); }, path, "不认识的编码no-such-code");
}

TEST_F(DbaseRealFile, GbkFieldNamesOfAFoxProTable) {
    DbaseReader r(real("dbf-gbk/javadbf/gbk.dbf"));
    // The field names are GBK bytes in the header and come back decoded.
    ASSERT_EQ(r.fields().size(), 3u);
    EXPECT_EQ(r.fields()[0].name, "设计编号");
    EXPECT_EQ(r.fields()[1].name, "审核信息");
    EXPECT_EQ(r.fields()[2].name, "是否打印");
    EXPECT_EQ(r.fields()[2].type, 'L');
    EXPECT_EQ(r.record_count(), 28);
    // A blank logical cell has no value rather than false.
    EXPECT_EQ(r.boolean(0, 2), std::nullopt);  // blank
    EXPECT_THAT(r.text(0, 1), ::testing::StartsWith(">经营区：商品林；起源：天然林"));
}

// ---- dBASE and FoxPro versions ---------------------------------------------------------------

TEST_F(DbaseRealFile, VersionsOpenAndReadTheirFirstRecord) {
    struct Case {
        const char* file;
        int records;
        size_t fields;
        const char* field;
        const char* text;
    };
    // Each file has a different version byte; the case gives its record count, field count and the
    // first record's text in one field.
    const Case cases[] = {
        {"dbase_03.dbf", 14, 31, "Point_ID", "0507121"}, {"dbase_30.dbf", 34, 145, "ACCESSNO", "1999.1"},
        {"dbase_31.dbf", 77, 11, "PRODUCTNAM", "Chai"},  {"dbase_83.dbf", 67, 15, "NAME", "Assorted Petits Fours"},
        {"dbase_8b.dbf", 10, 6, "CHARACTER", "One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DbaseReader r(real(std::string("dbf-versions/javadbf-fixtures/") + c.file));
        EXPECT_EQ(r.record_count(), c.records);
        EXPECT_EQ(r.fields().size(), c.fields);
        EXPECT_EQ(r.text(0, column(r, c.field)), c.text);
    }

    DbaseReader b(real("dbf-versions/javadbf-fixtures/dbase_8b.dbf"));
    EXPECT_EQ(b.number(0, column(b, "NUMERICAL")), 1.0);
    // An F field is read through number() like an N field.
    EXPECT_EQ(b.number(0, column(b, "FLOAT")), 1.23456789012346);
    EXPECT_EQ(b.date(0, column(b, "DATE")), Date(1970, 1, 1));
    EXPECT_EQ(b.boolean(0, column(b, "LOGICAL")), true);

    // Binary and memo fields are listed but not read as text.
    DbaseReader fox(real("dbf-versions/javadbf-fixtures/dbase_31.dbf"));
    EXPECT_EQ(fox.boolean(0, column(fox, "DISCONTINU")), false);
    // Only the file name is given as the path fragment, because the message must name the file. An
    // integer field is refused by text().
    expect_dbase_error([&] { fox.text(0, column(fox, "PRODUCTID")); }, "dbase_31.dbf", "PRODUCTID是I类型");
}

TEST_F(DbaseRealFile, DbaseSevenIsRefused) {
    const std::string path = real("dbf-versions/javadbf-fixtures/dbase_7.dbf");
    expect_dbase_error([&] { DbaseReader r(path); }, path, "dBASE 7格式(版本字节0x8C)不受支持");
}

// Every cell of every real table reads without an error, through the accessor of its type.
TEST_F(DbaseRealFile, EveryCellOfEveryRealTableReads) {
    // tables counts the files actually opened.
    int tables = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DURAFIN_REAL_FIXTURES)) {
        // The extension is lower-cased so ".DBF" files count too. dbase_7.dbf is skipped because
        // opening it is refused by design.
        if (to_lower_ascii(entry.path().extension().string()) != ".dbf" || entry.path().filename() == "dbase_7.dbf")
            continue;
        SCOPED_TRACE(entry.path().string());
        DbaseReader r(entry.path().string());
        ++tables;
        for (int i = 0; i < r.record_count(); ++i) {
            // Called only to prove it does not throw on any record.
            r.deleted(i);
            for (int f = 0; f < static_cast<int>(r.fields().size()); ++f) {
                const char type = r.fields()[static_cast<size_t>(f)].type;
                if (std::string_view("CNFDL").find(type) == std::string_view::npos) continue;
                r.text(i, f);
                if (type == 'N' || type == 'F') r.number(i, f);
                if (type == 'D') r.date(i, f);
                if (type == 'L') r.boolean(i, f);
            }
        }
    }
    // Guards against a folder that yields few or no tables passing by reading nothing.
    EXPECT_GE(tables, 16);
}

// ---- cells -----------------------------------------------------------------------------------

// A one-field table whose records hold exactly `cells` (each as wide as the field).
std::string table_of_cells(const fs::path& dir, DbaseField field, const std::vector<std::string>& cells) {
    // Writes blank records through the writer, then overwrites each record's cell bytes, so a test
    // can store bytes the writer would refuse.
    const std::string path = (dir / "cells.dbf").string();
    DbaseWriter w(path, {field});
    for (size_t i = 0; i < cells.size(); ++i) w.append({std::monostate{}});
    w.finish();
    std::string bytes = slurp(path);
    // header is a 32-byte file header, one 32-byte field descriptor and the 0x0D terminator, 65
    // bytes. A record is the deletion flag plus the field width. For width 8, cell i starts at 65
    // + 9*i + 1. Each cell must be exactly the width, or it would spill into the next record.
    const size_t header = 32 + 32 + 1, record = 1 + static_cast<size_t>(field.width);
    for (size_t i = 0; i < cells.size(); ++i) bytes.replace(header + i * record + 1, cells[i].size(), cells[i]);
    spit(path, bytes);
    return path;
}

TEST(DbaseCells, NumbersThatAreNotNumbersHaveNoValue) {
    // The s literals keep their embedded NUL bytes. A sign, a leading point, surrounding blanks
    // and a NUL after the digits still give a value. Commas, letters, nan, inf, a second point,
    // stars, dashes, blanks and all-NUL cells give none.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"  12.500", 12.5},         {"  -0.500", -0.5},
        {"   +3.25", 3.25},         {".018750 ", 0.01875},
        {"  1.00\0 "s, 1.0},        {"   -.---", std::nullopt},
        {"       -", std::nullopt}, {"        ", std::nullopt},
        {"********", std::nullopt}, {"\0\0\0\0\0\0\0\0"s, std::nullopt},
        {"  1,5   ", std::nullopt}, {"  12abc ", std::nullopt},
        {"     nan", std::nullopt}, {"     inf", std::nullopt},
        {"  1.2.3 ", std::nullopt},
    };
    test::TempDir dir;
    std::vector<std::string> cells;
    for (const auto& c : cases) cells.push_back(c.first);
    DbaseReader r(table_of_cells(dir.path(), {"V", 'N', 8, 3}, cells));
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(r.number(static_cast<int>(i), 0), cases[i].second) << "cell \"" << cells[i] << "\"";
}

TEST(DbaseCells, DatesBlankZeroValidOrRefusedWithRecordAndField) {
    test::TempDir dir;
    // Cells 0 and 1 are valid, the second on a leap day. Cells 2 to 4 (blank or zero) read as the
    // empty Date. Cells 5 to 9 are refused, including 2023-02-29, which is no leap year.
    const std::vector<std::string> cells = {"20101118", "20240229", "        ", "       0", "00000000",
                                            "20101340", "20230229", "2010111 ", "2010-11-", "abcdefgh"};
    const std::string path = table_of_cells(dir.path(), {"DAY", 'D', 8, 0}, cells);
    DbaseReader r(path);
    EXPECT_EQ(r.date(0, 0), Date(2010, 11, 18));
    EXPECT_EQ(r.date(1, 0), Date(2024, 2, 29));
    for (int i : {2, 3, 4}) EXPECT_EQ(r.date(i, 0), Date{}) << cells[static_cast<size_t>(i)];
    for (int i = 5; i < static_cast<int>(cells.size()); ++i)
        expect_dbase_error(
            [&] { r.date(i, 0); }, path,
            "第" + std::to_string(i + 1) + "条记录字段DAY的日期无效: \"" + trim(cells[static_cast<size_t>(i)]) + "\"");
}

TEST(DbaseCells, LogicalValues) {
    test::TempDir dir;
    // T, t, Y and y are true; F, f, N and n are false; "?", a blank or any other byte has no
    // value.
    const std::vector<std::string> cells = {"T", "t", "Y", "y", "F", "f", "N", "n", "?", " ", "x"};
    DbaseReader r(table_of_cells(dir.path(), {"OK", 'L', 1, 0}, cells));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.boolean(i, 0), true) << cells[static_cast<size_t>(i)];
    for (int i = 4; i < 8; ++i) EXPECT_EQ(r.boolean(i, 0), false) << cells[static_cast<size_t>(i)];
    for (int i = 8; i < 11; ++i) EXPECT_EQ(r.boolean(i, 0), std::nullopt) << cells[static_cast<size_t>(i)];
}

TEST(DbaseCells, BadBytesInTextBecomeQuestionMarks) {
    test::TempDir dir;
    // 0xB0 0xA1 is 啊; 0xFF is no GBK lead byte; the last 0xB0 is cut from its pair.
    DbaseReader r(table_of_cells(dir.path(), {"NAME", 'C', 6, 0},
                                 {"\xB0\xA1\xFF"
                                  "A\x20\xB0"}));
    // Each undecodable byte becomes a single "?", while the pair before it and the ASCII after it
    // decode normally.
    EXPECT_EQ(r.text(0, 0), "啊?A ?");
}

// ---- broken files ----------------------------------------------------------------------------

class DbaseBrokenFile : public ::testing::Test {
protected:
    // Two records of A C4 and B N6.2: header 97 bytes, records 11 bytes, then 0x1A.
    void SetUp() override {
        good_ = (dir_.path() / "good.dbf").string();
        DbaseWriter w(good_, {{"A", 'C', 4, 0}, {"B", 'N', 6, 2}});
        w.append({std::string("ab"), 1.5});
        w.append({std::string("cd"), -2.0});
        w.finish();
        bytes_ = slurp(good_);
        // 97 = 32 + 2 * 32 + 1 and 11 = 1 + 4 + 6, plus the closing 0x1A gives 120. ASSERT here
        // stops the test before any patch uses offsets the file does not have.
        ASSERT_EQ(bytes_.size(), 97u + 2 * 11 + 1);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_.path() / name;
        spit(p, bytes);
        return p.string();
    }

    test::TempDir dir_;
    std::string good_;
    std::string bytes_;
};

TEST_F(DbaseBrokenFile, EachIsRefusedWithAMessageNamingTheFile) {
    // Overwrites bytes in a copy of the good file without changing its length. Strings holding NUL
    // bytes are built with an explicit length.
    auto patched = [&](size_t at, std::string with) {
        std::string b = bytes_;
        b.replace(at, with.size(), with);
        return b;
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "文件只有0字节, 不足32字节的文件头"},
        {"short header", bytes_.substr(0, 20), "文件只有20字节"},
        {"cut in the field list", bytes_.substr(0, 40), "文件头长度97超过文件长度40"},
        {"cut in the records", bytes_.substr(0, 97 + 11 + 5),
         "文件被截断: 文件头声明2条记录, 每条11字节, 应有119字节, 实际只有113字节 (1条完整记录)"},
        {"record count too large", patched(4, std::string("\xE8\x03\0\0", 4)), "文件头声明1000条记录"},
        {"record count negative", patched(4, "\xFF\xFF\xFF\xFF"), "记录数4294967295不合理"},
        {"record length off by one", patched(10, std::string("\x0C\0", 2)), "记录长度12与字段宽度之和10"},
        {"absurd header length", patched(8, "\xFF\xFF"), "文件头长度65535超过文件长度"},
        {"header without terminator", patched(8, std::string("\x60\0", 2)), "没有结束标记0x0D"},
        {"tiny header length", patched(8, std::string("\x10\0", 2)), "文件头长度16太小"},
        {"unknown field type", patched(32 + 11, "Z"), "字段A的类型0x5A未知"},
        {"zero width", patched(64 + 16, std::string("\0", 1)), "字段B的宽度为0"},
        {"no fields", patched(32, "\x0D"), "没有字段"},
        {"dBASE 7", patched(0, "\x8C"), "dBASE 7格式"},
        {"not dBASE", patched(0, "PK"), "版本字节0x50不是支持的dBASE格式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + ".dbf", c.bytes);
        expect_dbase_error([&] { DbaseReader r(path); }, path, c.message);
    }
}

TEST_F(DbaseBrokenFile, MissingFileAndDirectory) {
    const std::string missing = (dir_.path() / "missing.dbf").string();
    // A missing file and a directory are told apart in the message.
    expect_dbase_error([&] { DbaseReader r(missing); }, missing, "文件不存在");
    fs::create_directory(dir_.path() / "folder.dbf");
    const std::string folder = (dir_.path() / "folder.dbf").string();
    expect_dbase_error([&] { DbaseReader r(folder); }, folder, "不是普通文件");
}

TEST_F(DbaseBrokenFile, TrailingBytesAfterTheRecordsAreIgnored) {
    // The closing 0x1A is replaced by garbage; records past the declared count are not read.
    const std::string path = write("tail.dbf", bytes_.substr(0, bytes_.size() - 1) + "garbage");
    DbaseReader r(path);
    EXPECT_EQ(r.record_count(), 2);
    EXPECT_EQ(r.text(1, 0), "cd");
}

TEST_F(DbaseBrokenFile, AnyFileNameIsReadAsTheCheckedFile) {
    // shapelib derives "<base>.dbf" from the name it is given; the checked file is read all the same.
    write("quotes.dbf", "not this one");
    const std::string path = write("quotes.txt", bytes_);
    DbaseReader r(path);
    EXPECT_EQ(r.text(0, 0), "ab");
}

// ---- writing ---------------------------------------------------------------------------------

const std::vector<DbaseField> kFields = {
    {"NAME", 'C', 12, 0}, {"QTY", 'N', 10, 2}, {"RATE", 'F', 12, 4}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0},
};

// The last row is all empty values and an empty Date, which read back as blank cells.
const std::vector<std::vector<DbaseValue>> kRows = {
    {std::string("万  科Ａ"), 12.5, -0.125, Date(2010, 11, 18), true},
    {std::string("上证指数"), -1234.56, 3.1416, Date(1999, 12, 31), false},
    {std::string("ABC"), 0.0, 1e-4, Date(2024, 2, 29), true},
    {std::monostate{}, std::monostate{}, std::monostate{}, Date{}, std::monostate{}},
};

// Reads the table back and compares it with kRows.
void expect_rows(const std::string& path) {
    // Numbers are compared exactly, so the written decimal text must round-trip to the same
    // double.
    DbaseReader r(path);
    EXPECT_EQ(r.encoding(), DbaseEncoding::Gbk);
    ASSERT_EQ(r.fields().size(), kFields.size());
    for (size_t f = 0; f < kFields.size(); ++f) {
        EXPECT_EQ(r.fields()[f].name, kFields[f].name);
        EXPECT_EQ(r.fields()[f].type, kFields[f].type);
        EXPECT_EQ(r.fields()[f].width, kFields[f].width);
        EXPECT_EQ(r.fields()[f].decimals, kFields[f].decimals);
    }
    ASSERT_EQ(r.record_count(), static_cast<int>(kRows.size()));
    // Only the first three rows hold values; the fourth is checked for blanks below.
    for (int i = 0; i < 3; ++i) {
        const auto& row = kRows[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_FALSE(r.deleted(i));
        EXPECT_EQ(r.text(i, 0), std::get<std::string>(row[0]));
        EXPECT_EQ(r.number(i, 1), std::get<double>(row[1]));
        EXPECT_EQ(r.number(i, 2), std::get<double>(row[2]));
        EXPECT_EQ(r.date(i, 3), std::get<Date>(row[3]));
        EXPECT_EQ(r.boolean(i, 4), std::get<bool>(row[4]));
    }
    EXPECT_EQ(r.text(3, 0), "");
    EXPECT_EQ(r.number(3, 1), std::nullopt);
    EXPECT_EQ(r.number(3, 2), std::nullopt);
    EXPECT_EQ(r.date(3, 3), Date{});
    EXPECT_EQ(r.boolean(3, 4), std::nullopt);
}

std::string write_rows(const fs::path& dir) {
    const std::string path = (dir / "out.dbf").string();
    DbaseWriter w(path, kFields);
    for (const auto& row : kRows) w.append(row);
    w.finish();
    return path;
}

TEST(DbaseWriter, WhatItWritesReadsBackEqual) {
    test::TempDir dir;
    spit(dir.path() / "out.cpg", "UTF-8\n");  // left from an older file of that name
    const std::string path = write_rows(dir.path());
    expect_rows(path);
    // The writer removes a stale .cpg of the same base name, which would otherwise override its
    // GBK mark when the file is read back.
    EXPECT_FALSE(fs::exists(dir.path() / "out.cpg"));
    // The writer builds the file as path + ".part.dbf", and finish() leaves no such file behind.
    EXPECT_FALSE(fs::exists(path + ".part.dbf"));
    const std::string bytes = slurp(path);
    // Byte 0 is the version byte and byte 29 the encoding mark.
    EXPECT_EQ(bytes[0], '\x03');
    EXPECT_EQ(bytes[29], '\x4D');  // GBK mark
}

TEST(DbaseWriter, ChineseFieldNames) {
    test::TempDir dir;
    const std::string path = (dir.path() / "names.dbf").string();
    // Four Chinese characters are 8 GBK bytes, within the 10-byte limit for field names.
    DbaseWriter w(path, {{"证券代码", 'C', 6, 0}, {"价格", 'N', 9, 3}});
    w.append({std::string("600000"), 13.21});
    w.finish();
    DbaseReader r(path);
    EXPECT_EQ(r.field_index("价格"), 1);
    EXPECT_EQ(r.number(0, r.field_index("价格")), 13.21);
}

TEST(DbaseWriter, BadValuesAreRefusedBeforeAnythingOfTheRowIsWritten) {
    test::TempDir dir;
    const std::string path = (dir.path() / "out.dbf").string();
    DbaseWriter w(path, kFields);
    const DbaseValue name = std::string("ok"), qty = 1.0, rate = 2.0, day = Date(2020, 1, 2), ok = true;
    const struct {
        std::vector<DbaseValue> row;
        const char* message;
    } cases[] = {
        {{std::string("中华人民共和国"), qty, rate, day, ok},
         "第1条记录字段NAME的文本\"中华人民共和国\"有14字节, 超过宽度12"},
        {{std::string("\xF0\x9F\x98\x80"), qty, rate, day, ok}, "字段NAME的文本含有GBK没有的字符"},
        {{std::string("a\0b", 3), qty, rate, day, ok}, "字段NAME的文本含有NUL字符"},
        {{name, 123456789.0, rate, day, ok}, "字段QTY的数值"},
        {{name, qty, std::nan(""), day, ok}, "字段RATE的数值"},
        {{name, std::string("1"), rate, day, ok}, "字段QTY的值与字段类型N不符"},
        {{name, qty, rate, std::string("2020-01-02"), ok}, "字段DAY的值与字段类型D不符"},
        {{name, qty, rate, day}, "一条记录应有5个值, 给了4个"},
    };
    // Every failed append uses the same writer, which then still writes one good row, and only
    // that row is in the file. This also explains why each message says record 1.
    for (const auto& c : cases) expect_dbase_error([&] { w.append(c.row); }, path, c.message);
    w.append({name, qty, rate, day, ok});
    w.finish();
    DbaseReader r(path);
    ASSERT_EQ(r.record_count(), 1);
    EXPECT_EQ(r.text(0, 0), "ok");
    EXPECT_EQ(r.number(0, 1), 1.0);
}

TEST(DbaseWriter, BadFieldDefinitionsAreRefused) {
    test::TempDir dir;
    const std::string path = (dir.path() / "out.dbf").string();
    const struct {
        DbaseField field;
        const char* message;
    } cases[] = {
        {{"ABCDEFGHIJK", 'C', 4, 0}, "字段ABCDEFGHIJK: 字段名应为1到10个GBK字节"},
        {{"", 'C', 4, 0}, "字段名应为1到10个GBK字节"},
        {{"C", 'C', 255, 0}, "C字段宽度应为1到254"},
        {{"N", 'N', 21, 0}, "数值字段宽度应为1到20"},
        {{"N", 'N', 5, 4}, "小数位数与宽度不符"},
        {{"D", 'D', 10, 0}, "D字段宽度应为8"},
        {{"M", 'M', 10, 0}, "不能写入类型M"},
    };
    for (const auto& c : cases) expect_dbase_error([&] { DbaseWriter w(path, {c.field}); }, path, c.message);
    // Names differing only in ASCII case count as duplicates.
    expect_dbase_error([&] { DbaseWriter w(path, {{"A", 'C', 1, 0}, {"a", 'N', 3, 0}}); }, path, "字段a: 字段名重复");
    // Refused definitions leave no file, not even a .part.dbf.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DbaseWriter, AFolderThatIsNotThereIsNamed) {
    test::TempDir dir;
    const std::string path = (dir.path() / "no" / "out.dbf").string();
    // The message names the .part.dbf it tried to create and the system's reason.
    expect_dbase_error([&] { DbaseWriter w(path, kFields); }, path, "无法创建 " + path + ".part.dbf: No such file");
}

TEST(DbaseWriter, ADroppedWriterLeavesTheOldFileUntouched) {
    test::TempDir dir;
    const std::string path = (dir.path() / "out.dbf").string();
    spit(path, "old contents");
    {
        DbaseWriter w(path, kFields);
        w.append(kRows[0]);
    }
    EXPECT_EQ(slurp(path), "old contents");
    EXPECT_FALSE(fs::exists(path + ".part.dbf"));
}

// ---- another implementation ------------------------------------------------------------------

struct Output {
    int status;
    std::string output;
};

Output shell(const std::string& command) {
    // status stays -1 when popen fails, so the caller's check against 0 fails.
    Output r{-1, ""};
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    // pclose gives the shell's wait status, which is 0 only for a clean exit with code 0.
    r.status = pclose(p);
    return r;
}

// A python3 that has the dbf module, or "" when there is none.
std::string python_with_dbf() {
    // Tries both interpreters in turn; errors from the import are discarded, and only the exit
    // status decides.
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (shell(std::string(python) + " -c 'import dbf' 2>/dev/null").status == 0) return python;
    return "";
}

const std::string kScript = std::string(DURAFIN_TEST_SOURCE_DIR) + "/fixtures/make_dbf_fixtures.py";

TEST(DbasePython, ReaderReadsWhatPythonDbfWrote) {
    const std::string python = python_with_dbf();
    if (python.empty()) GTEST_SKIP() << "no python3 with the dbf module (Debian package python3-dbf)";
    test::TempDir dir;
    // The script writes python_gbk.dbf into the directory; a nonzero exit stops the test.
    ASSERT_EQ(shell(python + " " + kScript + " " + dir.path().string()).status, 0);
    const std::string path = (dir.path() / "python_gbk.dbf").string();
    // The other implementation also sets the GBK mark at byte 29, so the reader decodes by the
    // header rather than by a .cpg.
    EXPECT_EQ(slurp(path)[29], '\x4D');
    expect_rows(path);
}

TEST(DbasePython, PythonDbfReadsWhatTheWriterWrote) {
    const std::string python = python_with_dbf();
    if (python.empty()) GTEST_SKIP() << "no python3 with the dbf module (Debian package python3-dbf)";
    test::TempDir dir;
    const std::string path = write_rows(dir.path());
    // In --check mode the script prints the code page it detected and one line per record; the
    // output is shown on failure.
    const Output r = shell(python + " " + kScript + " --check " + path);
    ASSERT_EQ(r.status, 0) << r.output;
    // Python reads the GBK mark as cp936, prints an empty text as nothing and the other empty
    // values as "-".
    EXPECT_EQ(r.output,
              "cp936\n"
              "万  科Ａ|12.5|-0.125|2010-11-18|T\n"
              "上证指数|-1234.56|3.1416|1999-12-31|F\n"
              "ABC|0.0|0.0001|2024-02-29|T\n"
              "|-|-|-|-\n");
}

}  // namespace
}  // namespace durafin::tables
