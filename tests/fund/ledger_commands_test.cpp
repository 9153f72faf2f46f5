// The ledger window's commands: compression of market rows, names filled from the first row
// of a code, the correction of a market row, lower-case type codes.
#include <gtest/gtest.h>

#include "core/fund/fund_ledger.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

class LedgerCommandsTest : public test::LedgerTest {
protected:
    Fund2Row add(int day, const std::string& code, double input, const std::string& note = "",
                 const std::string& name = "x") {
        Fund2Row r;
        r.dt = Date(2026, 11, 1).plus_days(day), r.pycode = code, r.input = input, r.note = note, r.name = name;
        r.price = code == kManagerCode ? 1 : 0;
        tables::save_row(*b.db, r);
        return r;
    }
    // Code and money of every row, in ledger order: "***:150".
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        for (const Fund2Row& r : fund.rows()) out.push_back(r.pycode + ":" + std::to_string(static_cast<int>(r.input)));
        return out;
    }

    FundLedger fund{*b.db, holdings, p, clock};
};

TEST_F(LedgerCommandsTest, CompressionMergesRunsOfOneSignAndKeepsNotedRows) {
    add(0, kManagerCode, 0);
    add(1, "zs", 1000);
    add(2, kMarketCode, 100);
    add(3, kMarketCode, 50);
    add(4, kMarketCode, 0, "无变化");  // no money: deleted whatever its note
    add(5, kMarketCode, 30, "季末");   // a noted row ends the run and is never deleted
    add(6, kMarketCode, 20);
    add(7, kMarketCode, -10);         // a loss never merges with a gain
    add(8, kMarketCode, -5, "年末");  // merged as the first member after a start, and ends the run
    add(9, kMarketCode, -1);
    add(10, "ls", 500);
    p.expect_question(kCompressQuestion, true);
    p.expect_question("合并记录成功，原记录数:11, 现在记录数:8; 减少记录数3. 从头计算基金价格？", false);
    fund.compress();
    EXPECT_EQ(listing(), (std::vector<std::string>{"@@@:0", "zs:1000", "***:150", "***:30", "***:20", "***:-15",
                                                   "***:-1", "ls:500"}));
    std::vector<Fund2Row> all = fund.rows();
    EXPECT_EQ(all[3].note, "季末");
    EXPECT_EQ(all[5].note, "年末");
    EXPECT_TRUE(p.all_used());

    p.expect_question(kCompressQuestion, false);  // No changes nothing
    fund.compress();
    EXPECT_EQ(fund.rows().size(), 8u);
}

TEST_F(LedgerCommandsTest, CompressionThenRecalculatesFromTheFirstPriceOfOne) {
    b.add("", "01", "1001", "xj", 1600);
    test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
    add(0, kManagerCode, 0);
    add(1, "zs", 1000);
    add(2, kMarketCode, 100);
    add(3, kMarketCode, 500);
    p.expect_question(kCompressQuestion, true);
    p.expect_question("合并记录成功，原记录数:4, 现在记录数:3; 减少记录数1. 从头计算基金价格？", true);
    fund.compress();
    std::vector<Fund2Row> all = fund.rows();
    ASSERT_EQ(all.size(), 4u);  // and today's market row
    EXPECT_DOUBLE_EQ(all[2].price, 1.6);
    EXPECT_DOUBLE_EQ(all[3].dt == clock.today() ? all[3].input : -1, 0);
}

TEST_F(LedgerCommandsTest, NamesComeFromTheFirstRowOfTheirCode) {
    add(0, "zs", 100, "", "张三");
    add(1, "zs", 100, "", "");
    add(2, "ww", 100, "", "");  // the first row of its code: no name to take
    add(3, "zs", 100, "", "");
    p.expect_question(kContinue, true);
    p.expect_message("2026-11-03 ww" + std::string(kNoHistory));
    p.expect_question(kContinue, true);
    p.expect_question(kContinue, true);
    EXPECT_EQ(fund.fill_names(), 2);
    std::vector<std::string> names;
    for (const Fund2Row& r : fund.rows()) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"张三", "张三", "", "张三"}));
    EXPECT_TRUE(p.all_used());
}

TEST_F(LedgerCommandsTest, CorrectionOnlyOnAMarketRowAndLowerCaseTypes) {
    add(0, kManagerCode, 0);
    Fund2Row zs = add(1, "zs", 1000);
    p.expect_message(kCorrectOnlyMarket);
    EXPECT_THROW(fund.correct(zs.row_id), Stopped);
    EXPECT_EQ(fund.rows()[1].pycode, "zs");

    Fund2Row typed = add(2, "ls", 10);
    typed.xabc = "A";
    tables::save_row(*b.db, typed);
    Fund2Row market = add(3, kMarketCode, 5);
    market.xabc = "X";
    tables::save_row(*b.db, market);
    fund.lower();
    std::vector<Fund2Row> all = fund.rows();
    EXPECT_EQ(all[2].xabc, "a");
    EXPECT_EQ(all[3].xabc, "X");

    p.expect_question(kCorrectQuestion, false);
    fund.correct(market.row_id);
    EXPECT_EQ(fund.rows()[3].pycode, kMarketCode);
    b.add("", "01", "1001", "xj", 1000);
    test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
    p.expect_question(kCorrectQuestion, true);
    fund.correct(market.row_id);
    Fund2Row corrected = b.reread(market);
    EXPECT_EQ(corrected.pycode, "$input");
    EXPECT_EQ(corrected.name, "校正");
    p.expect_message(kCodesExplained);
    fund.explain_codes();
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::fund
