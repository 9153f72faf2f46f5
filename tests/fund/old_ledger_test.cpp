// Copying an older version's fund ledger (fund.db with fund.px) into Fund2.DB.
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <fstream>

#include "core/common/text.h"
#include "core/fund/old_ledger.h"
#include "support/book.h"
#include "support/paradox_writer.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// The old file in version 7 as pxlib writes it, and in version 3 as the oldest tables are.
class OldLedgerTest : public ::testing::TestWithParam<int> {
protected:
    // Each test starts from three old rows in the parameter's file version, an empty index beside
    // them, and one row already in Fund2.DB. The pre-existing row lets the tests check that an
    // import replaces what was there instead of adding to it.
    void SetUp() override {
        const std::vector<test::PxColumn> columns = {{"DT", pxfDate, 4},    {"PYCODE", pxfAlpha, 6},
                                                     {"NAME", pxfAlpha, 6}, {"INPUT", pxfNumber, 8},
                                                     {"XABC", pxfAlpha, 2}, {"Num", pxfLong, 4}};
        // The third row stores the raw long 99999999 in the date column, which is not a calendar
        // date, so it is the one row expected to be skipped. Names are given as GBK bytes, the
        // encoding the old file holds.
        const std::vector<std::vector<test::PxValue>> old_rows = {
            {Date(2010, 3, 1), std::string("@@@"), utf8_to_gbk("管理人"), 0.0, std::string("y"), 1L},
            {Date(2010, 3, 2), std::string("zs"), utf8_to_gbk("张三"), 50000.0, std::string("a"), 2L},
            {99999999L, std::string("ls"), utf8_to_gbk("李四"), -100.0, std::string("a"), 3L}};
        if (GetParam() == 3) test::write_paradox_v3(dir() / "fund.db", columns, old_rows);
        else test::write_paradox(dir() / "fund.db", columns, old_rows);
        // Only the presence of fund.px is needed; the second test deletes it to reach the
        // missing-file refusal.
        std::ofstream(dir() / "fund.px") << "";  // the old index beside it
        tables::Fund2Row kept;
        kept.pycode = "old";
        // This row, with pycode "old", is the one expected to be gone after any import that runs.
        tables::save_row(*b.db, kept);
    }
    std::filesystem::path dir() { return b.dir.path(); }
    std::vector<Fund2Row> rows() { return tables::load_rows<Fund2Row>(*b.db); }

    test::Book b;
    ScriptedPrompter p;
};

TEST_P(OldLedgerTest, RowsAreCopiedByNameAndThoseThatDoNotConvertAreCounted) {
    p.expect_question(kImportQuestion, true);
    p.expect_message("如果以上操作成功，以防以后误操作覆盖新文件，请将文件夹" + dir().string() +
                     "中旧文件fund.* 移到其他目录或删除。");
    const std::optional<ImportCount> n = import_old_ledger(*b.db, p, dir(), "1.2");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->copied, 2);
    EXPECT_EQ(n->skipped, 1);  // its date is no calendar date
    const std::vector<Fund2Row> all = rows();
    // Two rows remain: three were read, one was skipped, and "kept" was removed. The second row is
    // zs, so all[1] is checked.
    ASSERT_EQ(all.size(), 2u);  // the rows that were there are gone
    EXPECT_EQ(all[1].name, "张三");
    EXPECT_EQ(all[1].dt, Date(2010, 3, 2));
    EXPECT_DOUBLE_EQ(all[1].input, 50000);
    EXPECT_EQ(all[1].num, 2);
    EXPECT_TRUE(p.all_used());
}

TEST_P(OldLedgerTest, NumbersOnlyFromVersionOnePointTwoAndNothingWithoutBothFilesOrAYes) {
    p.expect_question(kImportQuestion, true);
    p.expect_message("如果以上操作成功，以防以后误操作覆盖新文件，请将文件夹" + dir().string() +
                     "中旧文件fund.* 移到其他目录或删除。");
    // Version "1.0" still copies the rows, but the Num column comes out as 0 instead of the old
    // value 2.
    import_old_ledger(*b.db, p, dir(), "1.0");
    EXPECT_EQ(rows()[1].num, 0);

    // Answering no returns an empty optional and leaves the two imported rows in place.
    p.expect_question(kImportQuestion, false);
    EXPECT_FALSE(import_old_ledger(*b.db, p, dir(), "1.2"));
    EXPECT_EQ(rows().size(), 2u);

    // With only fund.db present, the refusal message is shown and Stopped is thrown, whatever the
    // answer would have been.
    std::filesystem::remove(dir() / "fund.px");
    p.expect_message("旧文件fund.db和fund.px至少一个找不到, 如果确实要拷贝数据，请把这两个文件copy到" + dir().string() +
                     "再作此操作!");
    EXPECT_THROW(import_old_ledger(*b.db, p, dir(), "1.2"), Stopped);
    EXPECT_TRUE(p.all_used());
}

INSTANTIATE_TEST_SUITE_P(FileVersions, OldLedgerTest, ::testing::Values(7, 3));

}  // namespace
}  // namespace durafin::fund
