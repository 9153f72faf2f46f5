// The management window's reports against reviewed expected texts: the summary report under
// the first and third display choices, an account report with its movements, and the
// address book with a Chinese name padded by its GBK width.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fund/address_book.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/fund_reports.h"
#include "support/book.h"
#include "support/expected_text.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// The fixture fills one book with two fund types, six ledger rows, two address entries and one
// holding, and fixes the clock the reports print.
class FundReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only type "a" is marked current, and the summary test expects its note as the fund name.
        test::add_row(*b.db, "tzlx", {{"Xabc", "a"}, {"Note", "稳健一号"}, {"Now", "true"}});
        test::add_row(*b.db, "tzlx", {{"Xabc", "b"}, {"Note", "进取"}, {"Now", "false"}});
        add("2026-01-05", kManagerCode, "管理人", "y", 50000, 50000, 1, 0);
        add("2026-01-06", "zs", "张三", "a", 100000, 100000, 1, 0, "gtja", "10086551", "首次投资");
        // A partial withdrawal under serial 3: 16,000 units at 1.25 make the 20,000, and the next
        // row pays the same 20,000 back under the same serial.
        add("2026-02-06", "zs", "张三", "a", -20000, -16000, 1.25, 3, "gtja", "10086551", "部分撤资");
        add("2026-02-06", "zs", "张三", "a", 20000, 20000, 1, 3, "gtja", "10086551");
        // Fractional money checks the reports' rounding: 24,000.32 units at 1.25 are exactly
        // 30,000.4.
        add("2026-03-02", "ouyang", "欧阳修远", "b", 30000.4, 24000.32, 1.25, 0, "zszq", "32150088");
        // An investor who paid in money but holds no units.
        add("2026-03-03", "zero", "无股", "b", 0.6, 0, 1.25, 0);
        test::add_row(*b.db, "addr",
                      {{"PYCODE", "zs"},
                       {"NAME", "张三"},
                       {"TEL", "13901234567"},
                       {"PC", "200120"},
                       {"ADDR", "上海市浦东新区世纪大道100号"}});
        test::add_row(*b.db, "addr",
                      {{"PYCODE", "ouyang"},
                       {"NAME", "欧阳修远"},
                       {"TEL2", "oy@example.com"},
                       {"PC", "100001"},
                       {"ADDR", "北京"}});
        // The one holding of the gtja account 10086551, the account the account report reads.
        tables::Tr2Row h;
        h.qsdm = "gtja", h.zjzh = "10086551", h.code = "600000", h.cost2 = 125000, h.zk_rate = 0.8, h.birate = 1;
        tables::save_row(*b.db, h);
    }
    // Every row gets a final price of 1.3, and its value is the units at that price less five
    // percent, rounded: 100,000 units give 123,500, and 24,000.32 give 29,640.
    void add(const char* dt, const std::string& code, const std::string& name, const std::string& xabc, double input,
             double unit, double price, int czxh, const std::string& qsdm = "", const std::string& zjzh = "",
             const std::string& note = "") {
        Fund2Row r;
        r.dt = Date::parse(dt), r.pycode = code, r.name = name, r.xabc = xabc, r.input = input, r.unit = unit;
        r.price = price, r.l_price = 1.3, r.dmoney = std::round(unit * 1.3 * 0.95), r.czxh = czxh;
        r.qsdm = qsdm, r.zjzh = zjzh, r.note = note;
        tables::save_row(*b.db, r);
    }

    test::Book b;
    // A fixed moment, so the headers of the produced texts can match the expected files.
    const DateTime at{Date(2026, 12, 12), 10, 5, 9};
};

TEST_F(FundReportsTest, SummaryReportUnderTheFirstAndThirdChoices) {
    ASSERT_EQ(fund_name(*b.db), "稳健一号");
    test::expect_lines(summary_report_lines(fund_name(*b.db), investor_summary(*b.db, Display::Unsettled),
                                            investor_totals(*b.db), Display::Unsettled, at),
                       "fund", "summary_report_unsettled.txt");
    test::expect_lines(summary_report_lines(fund_name(*b.db), investor_summary(*b.db, Display::InputsAndAll),
                                            investor_totals(*b.db), Display::InputsAndAll, at),
                       "fund", "summary_report_all.txt");
}

TEST_F(FundReportsTest, AccountReportWithItsMovements) {
    // The broker's display name is given here as text, beside its code gtja.
    AccountReport a{"gtja",
                    "国泰君安",
                    "10086551",
                    account_figures(*b.db, "gtja", "10086551"),
                    account_movements(*b.db, "gtja", "10086551"),
                    true};
    test::expect_lines(account_report_lines(fund_name(*b.db), a, at), "fund", "account_report.txt");
}

// Postcodes sort as text, so 100001 puts the second entry before the first.
TEST_F(FundReportsTest, AddressBookInPostcodeOrder) {
    test::expect_lines(address_report_lines(fund_name(*b.db), AddressBook(*b.db).entries(kByPostcode), at), "fund",
                       "address_report.txt");
}

// Every slash, backslash, colon, asterisk and question mark in the name becomes an underscore, so
// "../" cannot climb out of the report folder; the date follows the name.
TEST(ProposedReportPath, NamesStayInTheReportFolder) {
    EXPECT_EQ(proposed_report_path("/d", "Rep_张三", Date(2026, 12, 12)), "/d/report/Rep_张三2026-12-12.txt");
    EXPECT_EQ(proposed_report_path("/d", "Receipt_../a\\b:c*?", Date(2026, 12, 12)),
              "/d/report/Receipt_.._a_b_c__2026-12-12.txt");
}

}  // namespace
}  // namespace durafin::fund
