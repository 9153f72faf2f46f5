// Paradox tables read with pxlib: a table written by pxlib's own writer in code page 936,
// real tables of other programs (an encrypted one refused), and damaged bytes.
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <filesystem>
#include <fstream>

#include "core/common/text.h"
#include "core/tables/paradox_file.h"
#include "support/paradox_writer.h"
#include "support/temp_dir.h"

namespace durafin::tables {
namespace {

namespace fs = std::filesystem;

// Joins a path below the paradoxdriver fixture folder; an empty argument yields the folder itself,
// with a trailing slash, which the walk in the second test starts from.
std::string real(const std::string& relative) {
    return std::string(DURAFIN_REAL_FIXTURES) + "/paradox/paradoxdriver/" + relative;
}

TEST(ParadoxFile, ATableInCodePage936ReadsAsUtf8) {
    test::TempDir dir;
    const fs::path file = dir.path() / "names.db";
    // Each of the four Han characters takes two bytes in GBK, so the first name fills the 8-byte
    // NAME field exactly and the check below shows no byte of it is cut or lost in decoding.
    test::write_paradox(
        file, {{"NAME", pxfAlpha, 8}, {"DT", pxfDate, 4}, {"AMT", pxfNumber, 8}, {"N", pxfLong, 4}},
        {{utf8_to_gbk("张三丰李"), Date(2026, 1, 2), 1234.5, 7L}, {std::string("ab"), Date(1999, 12, 31), -0.25, 0L}});
    const ParadoxTable t = read_paradox(file);
    EXPECT_EQ(t.version, 70);
    EXPECT_EQ(t.code_page, 936);
    ASSERT_EQ(t.fields.size(), 4u);
    EXPECT_EQ(t.fields[0].name, "NAME");
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(std::get<std::string>(t.records[0].at("NAME")), "张三丰李");  // a full 8-byte GBK name
    // Date fields come back as "YYYY-MM-DD" text, numbers as double and long fields as
    // std::int64_t.
    EXPECT_EQ(std::get<std::string>(t.records[0].at("DT")), "2026-01-02");
    EXPECT_DOUBLE_EQ(std::get<double>(t.records[0].at("AMT")), 1234.5);
    EXPECT_EQ(std::get<std::int64_t>(t.records[0].at("N")), 7);
    EXPECT_EQ(std::get<std::string>(t.records[1].at("DT")), "1999-12-31");
}

TEST(ParadoxFile, RealTablesAndRefusals) {
    if (!fs::is_directory(DURAFIN_REAL_FIXTURES)) GTEST_SKIP() << "folder of real third-party files is missing";
    // every real data table reads, or is refused only for its password
    int read = 0;
    for (const auto& entry : fs::recursive_directory_iterator(real(""))) {
        // The extension is lowered first, so files ending in ".DB" are read as well as ".db".
        if (to_lower_ascii(entry.path().extension().string()) != ".db") continue;
        try {
            read_paradox(entry.path());
            ++read;
        } catch (const ParadoxError& e) {
            EXPECT_NE(std::string(e.what()).find("有密码保护"), std::string::npos) << e.what();
        }
    }
    // A floor on the count, so a reader that refused every table could not pass through the catch
    // branch alone.
    EXPECT_GE(read, 18);
    const ParadoxTable states = read_paradox(real("areas/STATES.DB"));  // version 3: no code page, GBK taken
    EXPECT_EQ(states.code_page, 0);
    EXPECT_FALSE(states.records.empty());
    for (const char* encrypted : {"encrypt/encrypted35.db", "encrypt/encrypted.db"}) {
        try {
            read_paradox(real(encrypted));
            ADD_FAILURE() << encrypted << " was read";
        } catch (const ParadoxError& e) {
            // The message must name the file as well as the password reason.
            EXPECT_NE(std::string(e.what()).find(encrypted), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("有密码保护"), std::string::npos) << e.what();
        }
    }
}

TEST(ParadoxFile, DamagedBytesAreRefusedNamingTheFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "t.db";
    test::write_paradox(file, {{"NAME", pxfAlpha, 8}}, {{std::string("a")}});
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The cases are a header cut to 40 bytes, no bytes at all, and the first 0x60 bytes followed
    // by 16 bytes of 0xff; each must be refused.
    for (const std::string& damaged :
         {bytes.substr(0, 40), std::string(), bytes.substr(0, 0x60) + std::string(16, '\xff')}) {
        try {
            read_paradox_bytes(damaged, "bad.db");
            ADD_FAILURE() << "damaged bytes were read";
        } catch (const ParadoxError& e) {
            // The label passed to read_paradox_bytes, not the temporary path, is what the message
            // names.
            EXPECT_NE(std::string(e.what()).find("bad.db"), std::string::npos) << e.what();
        }
    }
    // The same bytes intact read to their single record, so the refusals above come from the
    // damage.
    EXPECT_EQ(read_paradox_bytes(bytes, "good.db").records.size(), 1u);
}

}  // namespace
}  // namespace durafin::tables
