// The management window's views: the investor summary and detail under the three display
// choices, the fund account page's figures, and the address book's commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/common/text.h"
#include "core/fund/address_book.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/management.h"
#include "support/book.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

class ManagementTest : public ::testing::Test {
protected:
    Fund2Row add(const std::string& code, double input, int czxh = 0, const std::string& name = "张三") {
        Fund2Row r;
        r.dt = Date(2026, 11, 1).plus_days(day_++), r.pycode = code, r.name = name, r.input = input, r.czxh = czxh;
        r.xabc = "a", r.price = 1, r.l_price = 1.2, r.unit = input, r.dmoney = input;
        tables::save_row(*b.db, r);
        return r;
    }
    void hold(const std::string& qsdm, const std::string& zjzh, double cost2, double zk_rate, double birate) {
        tables::Tr2Row r;
        r.qsdm = qsdm, r.zjzh = zjzh, r.code = "600000", r.cost2 = cost2, r.zk_rate = zk_rate, r.birate = birate;
        tables::save_row(*b.db, r);
    }
    void money(const std::string& qsdm, const std::string& zjzh, double input) {
        Fund2Row r;
        r.dt = Date(2026, 11, 1), r.pycode = "zs", r.qsdm = qsdm, r.zjzh = zjzh, r.input = input;
        tables::save_row(*b.db, r);
    }

    // The row's code as stored, untrimmed: a test of what other programs may write.
    void raw_code(const Fund2Row& r, const std::string& code) {
        SQLite::Statement st(b.db->sql(), "UPDATE fund2 SET PYCODE = ? WHERE rowid = ?");
        st.bind(1, code), st.bind(2, r.row_id);
        st.exec();
    }

    test::Book b;
    int day_ = 0;
};

TEST_F(ManagementTest, TheDisplayChoiceDecidesWhichRowsTheSummaryAndDetailShow) {
    add("zs", 1000);
    add("zs", 500, 3);
    add("zs", -300, 3);
    add("zs", 200, 10);  // a serial of 10 stays out of the summary under "下面含所有记录"
    add(kMarketCode, 999, 0, "市场");
    add("$1001", 50, 0, "转帐");
    struct Case {
        Display d;
        double input;
        size_t detail_rows;
    } cases[] = {{Display::Unsettled, 1000, 1}, {Display::AllRows, 1200, 4}, {Display::InputsAndAll, 1400, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kDisplayCaptions[static_cast<size_t>(c.d)]);
        const tables::QueryResult s = investor_summary(*b.db, c.d);
        ASSERT_EQ(s.rows.size(), 1u);  // neither the market row nor the transfer
        EXPECT_EQ(s.text(0, "pycode"), "zs");
        EXPECT_DOUBLE_EQ(s.number(0, "input"), c.input);
        EXPECT_EQ(investor_detail(*b.db, c.d, "zs").rows.size(), c.detail_rows);
    }
    const tables::QueryResult s = investor_summary(*b.db, Display::Unsettled);
    EXPECT_DOUBLE_EQ(s.number(0, "asset"), 1200);  // units × final price
    EXPECT_NEAR(s.number(0, "zzl"), 20, 1e-9);
    EXPECT_DOUBLE_EQ(investor_totals(*b.db).number(0, "input"), 1400);
}

// One investor's summary and totals are the rows of the whole summary whose code, trimmed,
// is the investor's: codes stored with blanks around them (as only SQL of other programs
// writes them) count, codes that merely begin with the investor's do not.
TEST_F(ManagementTest, OneInvestorsRowsAreThoseOfItsTrimmedCode) {
    for (const char* code : {"zs", "zs", "zs1", "zr", "zt", "zs ", " zs", "\tzs\r\n", "zs\x01", "", "zsa"})
        raw_code(add("x", 100 + day_), code);
    add("zs", 900, 0, "张三丰");  // another name: a summary row of its own
    add("zs", 40, 3);
    const auto trimmed_zs = [](const tables::QueryResult& all, const tables::QueryResult& one) {
        tables::QueryResult expected;
        for (size_t i = 0; i < all.rows.size(); ++i)
            if (trim(all.text(i, "pycode")) == "zs") expected.rows.push_back(all.rows[i]);
        EXPECT_EQ(expected.rows.size(), 5u);  // "zs" of both names, "zs ", " zs" and "\tzs\r\n"
        EXPECT_EQ(one.rows, expected.rows);
    };
    for (Display d : {Display::Unsettled, Display::AllRows, Display::InputsAndAll}) {
        SCOPED_TRACE(kDisplayCaptions[static_cast<size_t>(d)]);
        for (const char* asked : {"zs", " zs\t"})
            trimmed_zs(investor_summary(*b.db, d), investor_summary(*b.db, d, asked));
    }
    trimmed_zs(investor_totals(*b.db), investor_totals(*b.db, "zs"));
}

// An account file of an older version gets the fund ledger's index by code when opened, its
// rows untouched: one of the version before it, and the first version's.
TEST(FundLedgerIndex, OlderFilesGetTheIndexByCode) {
    const auto fund_indexes = [](tables::Database& db) {
        SQLite::Statement q(db.sql(),
                            "SELECT group_concat(name, ' ') FROM (SELECT name FROM wsp.sqlite_master "
                            "WHERE type = 'index' AND tbl_name = 'fund2' ORDER BY name)");
        q.executeStep();
        return q.getColumn(0).getString();
    };
    test::TempDir dir;
    {
        auto db = tables::Database::open(dir.path(), true);
        db->attach_account(dir.path() / "user", true);
        Fund2Row r;
        r.dt = Date(2026, 11, 2), r.pycode = "zs", r.input = 1000;
        tables::save_row(*db, r);
        db->sql().exec("DROP INDEX wsp.fund2_by_PYCODE");
        db->sql().exec("UPDATE wsp.schema_version SET version = 4");
        EXPECT_EQ(fund_indexes(*db), "fund2_primary");
    }
    auto db = tables::Database::open(dir.path());
    db->attach_account(dir.path() / "user");
    EXPECT_EQ(fund_indexes(*db), "fund2_by_PYCODE fund2_primary");
    const std::vector<Fund2Row> rows = tables::load_rows<Fund2Row>(*db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pycode, "zs");
    EXPECT_EQ(rows[0].input, 1000);

    test::TempDir first;
    std::filesystem::copy(std::filesystem::path(DURAFIN_TEST_SOURCE_DIR) / "fixtures" / "schema_v1", first.path(),
                          std::filesystem::copy_options::recursive);
    auto old = tables::Database::open(first.path());
    old->attach_account(first.path() / "user");
    EXPECT_EQ(fund_indexes(*old), "fund2_by_PYCODE fund2_primary");
}

TEST_F(ManagementTest, AnInvestorWithoutUnitsHasNoAveragePrice) {
    add("ls", 0);
    const tables::QueryResult s = investor_summary(*b.db, Display::Unsettled);
    EXPECT_EQ(s.text(0, "a_price"), "");
}

TEST_F(ManagementTest, AccountFiguresAsThePageShowsThem) {
    money("stxj", "stxj", 1000);
    hold("stxj", "stxj", 3000, 0.5, 1);
    money("01", "1001", 10000);
    hold("01", "1001", 2000, 1, 7.1);  // a foreign currency account: its value at 7.1
    money("01", "1002", -500);
    money("02", "1001", 100);  // the same account number at another broker
    hold("02", "1001", 50, 1, 1);
    struct Case {
        const char *qsdm, *zjzh;
        double input, cost3, birate, diff;
        std::vector<std::string> lines;
    } cases[] = {
        {"stxj", "stxj", 1000, 1500, 1, 500, {"差额:500"}},
        {"01", "1001", 10000, 2000, 7.1, 4200, {"增值4200", "余额增值率:42%"}},
        {"01", "1002", -500, 0, 1, 500, {"增值500", "取出超过投入"}},
        {"02", "1001", 100, 50, 1, -50, {"增值-50", "余额增值率:-50%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.qsdm) + "/" + c.zjzh);
        const AccountFigures f = account_figures(*b.db, c.qsdm, c.zjzh);
        EXPECT_DOUBLE_EQ(f.input, c.input);
        EXPECT_DOUBLE_EQ(f.cost3, c.cost3);
        EXPECT_DOUBLE_EQ(f.birate, c.birate);
        EXPECT_DOUBLE_EQ(f.diff, c.diff);
        EXPECT_EQ(f.lines, c.lines);
    }
    EXPECT_EQ(opening_account(account_money(*b.db)), std::make_pair(std::string("stxj"), std::string("stxj")));
    EXPECT_EQ(account_movements(*b.db, "01", "1001").rows.size(), 1u);
}

TEST_F(ManagementTest, AddressBookNamesFillCopyAndDelete) {
    add("zs", 100, 0, "旧名");
    add("zs", 100, 0, "旧名");
    add("ls", 100, 0, "李四");
    add(kMarketCode, 5, 0, "市场");
    AddressBook book(*b.db);
    EXPECT_EQ(book.fill_from_summary(investor_summary(*b.db, Display::Unsettled)), 2);
    EXPECT_EQ(book.fill_from_summary(investor_summary(*b.db, Display::Unsettled)), 0);  // both listed now
    std::vector<tables::Record> entries = book.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text("PYCODE"), "ls");  // in code order

    tables::Record zs = entries[1];
    zs.set_text("NAME", "张三");
    zs.set_text("PC", "100001");
    b.db->update(zs);
    EXPECT_EQ(book.names_for_entry(zs.row_id()), 2);
    EXPECT_EQ(book.names_from_book(), 0);  // every name already as in the book

    const std::int64_t copy = book.copy(zs.row_id());
    EXPECT_EQ(book.entries(kByPostcode).size(), 3u);
    EXPECT_EQ(book.entries(kByPostcode).front().text("PC"), "");  // empty postcodes first
    book.remove(copy);
    EXPECT_EQ(book.entries().size(), 2u);
    EXPECT_THROW(book.remove(copy), std::invalid_argument);
    for (const Fund2Row& r : tables::load_rows<Fund2Row>(*b.db)) {
        if (r.pycode != kMarketCode) continue;
        EXPECT_EQ(r.name, "市场");  // market rows keep their name
    }
}

}  // namespace
}  // namespace durafin::fund
