// Booking a broker's trade record: pending orders confirmed, new trades entered and settled
// with the broker's fees and cash, cash rows moved, rows booked before skipped, and a row the
// book cannot take refusing the whole record with nothing written.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <map>

#include "core/broker/booking.h"
#include "core/broker/reconcile.h"
#include "core/common/numbers.h"
#include "core/ledger/corporate_actions.h"
#include "core/ledger/order_form.h"
#include "support/ledger_fixture.h"

namespace durafin::broker {
namespace {

using tables::Tr2Row;

TradeRow trade(int line, Date date, ActionKind kind, const std::string& code, double qty, double price,
               double fee = 5) {
    TradeRow r;
    r.line = line, r.date = date, r.kind = kind, r.code = code;
    r.action = kind == ActionKind::Buy ? "证券买入" : "证券卖出";
    r.quantity = qty, r.price = price, r.gross = qty * price;
    r.fees.commission = fee;
    r.fees.stamp_tax = kind == ActionKind::Sell ? to_decimals(qty * price * 0.0005, 2) : 0;
    const double fees = *r.fees.commission + *r.fees.stamp_tax;
    r.net_cash = to_decimals(kind == ActionKind::Buy ? -(*r.gross + fees) : *r.gross - fees, 2);
    r.shareholder_code = "A1";
    r.trade_id = std::to_string(1000 + line);
    return r;
}

TradeRow cash_row(int line, Date date, ActionKind kind, const std::string& action, double amount) {
    TradeRow r;
    r.line = line, r.date = date, r.kind = kind, r.action = action, r.net_cash = amount;
    return r;
}

// A month of trades in three codes with bank transfers, each row carrying the running cash
// and share balances a broker writes, starting from `cash`.
std::vector<TradeRow> month(double cash, int days = 20) {
    std::vector<TradeRow> rows;
    std::map<std::string, double> shares;
    int line = 2;
    auto add = [&](TradeRow r) {
        cash = to_decimals(cash + *r.net_cash, 2);
        r.cash_balance = cash;
        if (!r.code.empty()) {
            shares[r.code] += r.kind == ActionKind::Buy ? *r.quantity : -*r.quantity;
            r.share_balance = shares[r.code];
        }
        rows.push_back(r);
    };
    const std::vector<std::string> codes = {"600000", "600036", "601318"};
    add(cash_row(line++, Date(2026, 11, 2), ActionKind::CashIn, "银行转证券", 200000));
    for (int d = 0; d < days; ++d) {
        const Date day = Date(2026, 11, 2).plus_days(d);
        for (size_t k = 0; k < codes.size(); ++k) {
            const double price = 10 + static_cast<double>(k) + 0.01 * ((d * 7 + static_cast<int>(k) * 3) % 50);
            add(trade(line++, day, ActionKind::Buy, codes[k], 300, to_decimals(price, 2)));
            if (d % 3 == 2) add(trade(line++, day, ActionKind::Sell, codes[k], 500, to_decimals(price + 0.05, 2)));
        }
        if (d % 7 == 6) add(cash_row(line++, day, ActionKind::Interest, "利息归本", 1.23));
    }
    add(cash_row(line++, Date(2026, 11, 30), ActionKind::CashOut, "证券转银行", -5000));
    return rows;
}

class BookingTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx",
                      {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.003"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "code_to_lx", {{"Code1", "600000"}, {"Code2", "609999"}, {"Lx", "a"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        for (const auto& [code, name] :
             {std::pair{"600000", "浦发银行"}, {"600036", "招商银行"}, {"601318", "中国平安"}})
            test::add_row(*b.db, "allstocks", {{"CODE", code}, {"NAME", name}, {"PRICE", "10"}});
        b.add("", "01", "1001", "xj", 1000);
    }

    ImportResult import(const std::vector<TradeRow>& rows, bool dry_run = false) {
        TradeFile file;
        file.rows = rows;
        Importer importer(*b.db, lookups, stocks, holdings, clock);
        return importer.run(file, {"01", "1001", "", dry_run});
    }

    double cash() { return ledger::cash_row(*b.db, "01", "1001")->amt; }
    double open_quantity(const std::string& code) {
        double q = 0;
        for (const Tr2Row& r : tables::load_rows<Tr2Row>(*b.db, "No_PC"))
            if (r.code == code && r.wth.empty()) q += r.amt;
        return q;
    }
};

TEST_F(BookingTest, AMonthBooksEveryTradeAndEndsAtTheFilesBalances) {
    std::vector<TradeRow> rows = month(1000);
    ASSERT_GT(rows.size(), 80u);
    // Two pending orders the user entered before the record came: the file's first buy of
    // 600036 and its first sale of 600000 confirm them instead of entering new ones.
    ledger::OrderFields f;
    f.qsdm = "01", f.zjzh = "1001", f.gddm = "A1", f.lx = "a", f.code = "600036", f.quantity = "300";
    f.price = "11.1", f.trade_date = "2026-11-01";
    p.expect_message(ledger::kBuyDone);
    const std::string pending_buy = orders.buy(f);
    f.code = "600000", f.quantity = "500";
    p.expect_message(ledger::kSellDone);
    const std::string pending_sell = orders.sell(f);

    ImportResult r = import(rows);
    EXPECT_EQ(r.confirmed, 2);
    EXPECT_EQ(r.booked + r.confirmed + r.cash_rows, static_cast<int>(rows.size()));
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.unknown, 0);
    std::vector<std::string> confirmed;
    for (const ImportedRow& row : r.rows)
        if (row.outcome == Outcome::Confirmed) confirmed.push_back(row.wth);
    EXPECT_EQ(confirmed, (std::vector<std::string>{pending_buy, pending_sell}));
    EXPECT_NEAR(cash(), *rows.back().cash_balance, 0.001);
    std::map<std::string, double> last;
    for (const TradeRow& row : rows)
        if (row.share_balance) last[row.code] = *row.share_balance;
    for (const auto& [code, q] : last) EXPECT_DOUBLE_EQ(open_quantity(code), q) << code;
    // No order is left pending: both the user's and the booked ones settled.
    for (const Tr2Row& row : tables::load_rows<Tr2Row>(*b.db, "No_PC")) {
        if (row.qsdm == "01") {
            EXPECT_TRUE(row.wth.empty()) << row.wth << " " << row.code;
        }
    }
}

TEST_F(BookingTest, TheSameRecordTwiceOrOverlappingBooksEachRowOnce) {
    std::vector<TradeRow> rows = month(1000, 6);
    import(std::vector<TradeRow>(rows.begin(), rows.begin() + 12));
    const std::string after_first = test::dump_tr2(*b.db);
    ImportResult again = import(std::vector<TradeRow>(rows.begin(), rows.begin() + 12));
    EXPECT_EQ(again.skipped, 12);
    EXPECT_EQ(again.booked + again.cash_rows, 0);
    EXPECT_EQ(test::dump_tr2(*b.db), after_first);
    ImportResult rest = import(rows);  // overlaps the first twelve rows
    EXPECT_EQ(rest.skipped, 12);
    EXPECT_EQ(rest.booked + rest.cash_rows, static_cast<int>(rows.size()) - 12);
    EXPECT_NEAR(cash(), *rows.back().cash_balance, 0.001);
}

TEST_F(BookingTest, BrokersFeesAndCashReplaceTheTypesRates) {
    TradeRow buy = trade(2, Date(2026, 11, 2), ActionKind::Buy, "600000", 1000, 12.34, 5.55);
    buy.fees.transfer_fee = 0.25;
    buy.net_cash = -12345.8;
    TradeRow sell = trade(3, Date(2026, 11, 3), ActionKind::Sell, "600000", 1000, 12.5, 6.25);
    import({buy, sell});
    EXPECT_NEAR(cash(), 1000 - 12345.8 + *sell.net_cash, 1e-9);
    std::vector<Tr2Row> closed;
    for (const Tr2Row& r : tables::load_rows<Tr2Row>(*b.db, tables::kNaturalOrder))
        if (r.amt < 0) closed.push_back(r);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_DOUBLE_EQ(closed[0].sxf, 6.25);
    EXPECT_DOUBLE_EQ(closed[0].yhs, 6.25);  // 12,500 x 0.05 %
}

TEST_F(BookingTest, UnknownAndMoneylessRowsAreListedNotBooked) {
    TradeRow unknown = cash_row(2, Date(2026, 11, 2), ActionKind::Unknown, "融券回购", -126000);
    TradeRow nothing = cash_row(3, Date(2026, 11, 2), ActionKind::NoMoney, "指定交易", 0);
    TradeRow dividend = cash_row(4, Date(2026, 11, 3), ActionKind::Dividend, "红利入账", 150);
    ImportResult r = import({unknown, nothing, dividend});
    EXPECT_EQ(r.unknown, 1);
    EXPECT_EQ(r.cash_rows, 1);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0].outcome, Outcome::Unknown);
    EXPECT_EQ(r.rows[1].outcome, Outcome::NoMoney);
    EXPECT_DOUBLE_EQ(cash(), 1150);
}

TEST_F(BookingTest, ARowTheBookCannotTakeRefusesTheWholeRecord) {
    std::vector<TradeRow> rows = month(1000, 3);
    rows[4].code = "300001";  // no type covers it
    const std::string before = test::dump_tr2(*b.db);
    try {
        import(rows);
        FAIL() << "the record was booked";
    } catch (const ImportRefused& e) {
        EXPECT_EQ(std::string(e.what()), "第6行: 证券代码300001不属于任何类型, 请先在代码类型表中设置");
    }
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    ImportResult dry = import(month(1000, 3), true);
    EXPECT_GT(dry.booked, 0);
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_EQ(import(month(1000, 3)).skipped, 0);  // the dry run recorded nothing either
}

TEST_F(BookingTest, ReconcilingAfterTheImportAgreesAndNamesEachDifference) {
    std::vector<TradeRow> rows = month(1000, 6);
    TradeFile file;
    file.rows = rows;
    Reconciliation before = reconcile(*b.db, {"01", "1001"}, file);
    EXPECT_FALSE(before.agrees());
    EXPECT_EQ(before.missing_in_book.size(), 24u);  // every trade of the six days
    import(rows);
    Reconciliation after = reconcile(*b.db, {"01", "1001"}, file);
    EXPECT_TRUE(after.agrees());
    EXPECT_EQ(after.positions.size(), 3u);
    ASSERT_TRUE(after.file_cash);
    EXPECT_NEAR(after.book_cash, *after.file_cash, 0.005);

    // A trade the record lacks, a record row the book lacks, and a broken running balance.
    file.rows.erase(file.rows.begin() + 3);  // line 5: a buy of 601318
    file.rows[6].cash_balance = *file.rows[6].cash_balance + 1;
    Reconciliation gaps = reconcile(*b.db, {"01", "1001"}, file);
    EXPECT_FALSE(gaps.agrees());
    ASSERT_EQ(gaps.missing_in_file.size(), 1u);
    EXPECT_EQ(gaps.missing_in_file[0].code, "601318");
    EXPECT_DOUBLE_EQ(gaps.missing_in_file[0].quantity, 300);
    EXPECT_TRUE(gaps.missing_in_book.empty());
    ASSERT_FALSE(gaps.balance_breaks.empty());
    EXPECT_EQ(gaps.balance_breaks[0].line, 6);  // the row after the one removed no longer closes
}

// A broker's dividend tax rows against the tax the imported sales already charged by holding
// period: the same amount moves nothing, another amount moves only the difference, a row that
// meets no sale is booked as before; importing the record again books nothing twice.
TEST_F(BookingTest, TheBrokersDividendTaxRowMeetsTheTaxTheSaleChargedInsteadOfMovingCashTwice) {
    auto tax = [](int line, Date date, const std::string& code, double amount) {
        TradeRow r = cash_row(line, date, ActionKind::DividendTax, "股息红利差异扣税", -amount);
        r.code = code;
        return r;
    };
    auto taxes = [&] {
        std::vector<std::string> out;
        SQLite::Statement q(b.db->sql(), "SELECT code, wth <> '', tax, source FROM dividend_tax ORDER BY id");
        while (q.executeStep())
            out.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " +
                          q.getColumn(2).getString() + " " + q.getColumn(3).getString());
        return out;
    };
    import({trade(2, Date(2025, 6, 10), ActionKind::Buy, "600000", 1000, 10),
            trade(3, Date(2025, 6, 10), ActionKind::Buy, "600036", 1000, 10)});
    ledger::CorporateActions actions(*b.db, stocks, p, clock, b.dir.path(), "demo");
    for (const char* code : {"600000", "600036"}) {
        ledger::ActionRow a;
        a.dj_date = Date(2025, 6, 20), a.code = code, a.sph = "h", a.num = 2.37;
        tables::save_row(*b.db, a);
        p.expect_message("1个记录中有,1000股；处理成功！" + std::string(ledger::kGrossDividend));
        actions.apply(a.row_id, true);
    }
    // Sold 20 days after the purchase: 1000 x 0.237 x 20 % = 47.40 each. The broker's tax rows
    // come on the day and the next (600036's at another figure) and one more meets no sale; the
    // file lists them before the sales, which are booked first all the same.
    const std::vector<TradeRow> record = {
        tax(4, Date(2025, 6, 30), "600000", 47.40),
        tax(5, Date(2025, 7, 1), "600036", 47.00),
        tax(6, Date(2025, 7, 1), "601318", 12.34),
        trade(7, Date(2025, 6, 30), ActionKind::Sell, "600000", 1000, 12),
        trade(8, Date(2025, 6, 30), ActionKind::Sell, "600036", 1000, 12),
    };
    const double before = cash();
    ImportResult result = import(record);
    // Two sales of 12000 less 5 and 6 in fees and 47.40 tax, +0.40 back for the broker's lower
    // figure, and 12.34 for the row that meets no sale.
    EXPECT_NEAR(cash() - before, 2 * (12000 - 11 - 47.40) + 0.40 - 12.34, 0.005);
    EXPECT_EQ(taxes(),
              (std::vector<std::string>{"600000 1 47.4 import", "600036 1 47.0 import", "601318 0 12.34 import"}));
    ASSERT_EQ(result.rows.size(), 5u);  // booked as: the two sales, then the tax rows by date
    EXPECT_EQ(result.rows[0].note, "按持股期限扣红利税47.40元");
    EXPECT_EQ(result.rows[2].note, "卖出时已按持股期限扣过此红利税, 不再扣款");
    EXPECT_EQ(result.rows[3].note, "卖出时按持股期限扣红利税47.4元, 按券商数47元改正");

    const double booked = cash();
    ImportResult again = import(record);
    EXPECT_EQ(again.skipped, 5);
    EXPECT_DOUBLE_EQ(cash(), booked);
    EXPECT_EQ(taxes().size(), 3u);
}

}  // namespace
}  // namespace durafin::broker
