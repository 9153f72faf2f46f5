// Transfers between fund accounts and investors' deposits: the cash rows moved, the ledger
// rows written, the messages, and the refusals that leave everything as it was.
#include <gtest/gtest.h>

#include "core/fund/transfers.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;
using tables::Tr2Row;

// The fixture adds two brokers, 01 named 国泰 and 02 named 华夏, whose names label the transfer rows,
// and one investment type a for deposits.
class TransfersTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        test::add_row(*b.db, "qs", {{"Qsdm", "02"}, {"Qs", "华夏"}});
        test::add_row(*b.db, "tzlx", {{"Xabc", "a"}, {"Note", "保本型"}});
    }
    // cash adds a holdings row with an empty first field and code "xj", which the tests treat as
    // an account's cash. Rows with a non-empty first field, such as frozen funds, are not cash.
    // The rate is set afterwards and the row saved again.
    Tr2Row cash(const std::string& qsdm, const std::string& zjzh, double amt, double rate = 1) {
        Tr2Row r = b.add("", qsdm, zjzh, "xj", amt);
        r.birate = rate;
        tables::save_row(*b.db, r);
        return r;
    }
    // Rereading makes each check see the stored amount, not the copy held by the test.
    double amt(const Tr2Row& r) { return b.reread(r).amt; }
    std::vector<Fund2Row> ledger() { return fund.rows(); }
    // The last ledger row (in key order) of a code.
    Fund2Row row_of(const std::string& pycode) {
        Fund2Row found;
        for (const Fund2Row& r : ledger())
            if (r.pycode == pycode) found = r;
        // A row_id of 0 means no ledger row matched, since found stays default-built.
        EXPECT_NE(found.row_id, 0) << "no ledger row " << pycode;
        return found;
    }

    // fund is declared before transfers, so it is built first; transfers takes it by reference in
    // its constructor.
    fund::FundLedger fund{*b.db, holdings, p, clock};
    Transfers transfers{*b.db, fund, lookups, p, clock};
};

// With rates 1 and 8.27, 1000 leaves the source and 1000 / 8.27 = 120.92 arrives. With equal rates
// 1000.4 moves on both sides. The settlement message and both ledger rows carry 1000 in every
// case.
TEST_F(TransfersTest, ConvertsToCentsAndRecordsTheSettlementAmount) {
    struct Case {
        const char* amount;
        double r1, r2;
        double arrives;
        const char *out_text, *in_text, *rate_note;
    } cases[] = {
        {"1000", 1, 8.27, 120.92, "1000", "120.92", "8.27"},
        {"1000.4", 1, 1, 1000.4, "1000.4", "1000.4", "1"},  // the ledger carries 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Both tables are emptied so rows from the previous case do not change the counts.
        b.db->empty(Tr2Row::def());
        b.db->empty(Fund2Row::def());
        Tr2Row from = cash("01", "1001", 5000, c.r1);
        Tr2Row to = cash("02", "2002", 100, c.r2);
        Fund2Row manager;
        // The manager row makes three ledger rows with the two transfer rows.
        manager.dt = Date(2026, 1, 5), manager.pycode = "@@@", manager.price = 1;
        tables::save_row(*b.db, manager);
        p.expect_message(std::string("资金帐户1001转出数额") + c.out_text);
        p.expect_message(std::string("资金帐户2002转入数额") + c.in_text);
        p.expect_message("资金进出文件添加记录成功,按结算货币计算金额是1000");
        transfers.transfer({"01", "1001"}, {"02", "2002"}, c.amount);
        EXPECT_TRUE(p.all_used());
        EXPECT_DOUBLE_EQ(amt(from), 5000 - std::stod(c.amount));
        EXPECT_DOUBLE_EQ(amt(to), 100 + c.arrives);
        ASSERT_EQ(ledger().size(), 3u);
        // The outgoing row is coded "$" plus the source account and named after the source broker.
        // It books +1000 with the destination's broker and account. The incoming row mirrors it
        // with -1000, and each note carries its own side's rate.
        const Fund2Row out = row_of("$1001"), in = row_of("$2002");
        EXPECT_EQ(out.name, "国泰");
        EXPECT_DOUBLE_EQ(out.input, 1000);
        EXPECT_EQ(out.xabc, "y");
        EXPECT_EQ(out.zjzh, "2002");
        EXPECT_EQ(out.qsdm, "02");
        EXPECT_EQ(out.note, "转出1000汇率1");
        EXPECT_EQ(in.name, "华夏");
        EXPECT_DOUBLE_EQ(in.input, -1000);
        EXPECT_EQ(in.zjzh, "1001");
        EXPECT_EQ(in.note, std::string("转入1000汇率") + c.rate_note);
        EXPECT_EQ(out.dt, clock.today());
        EXPECT_GT(out.num, 0);  // numbered as payments
        EXPECT_GT(in.num, 0);
    }
}

// The loop runs twice, first with the source's cash missing and then the destination's. The
// missing side has only a frozen row, so the transfer is refused, and a dump of the holdings shows
// nothing moved and no ledger row was written.
TEST_F(TransfersTest, AMissingCashRowOnEitherSideChangesNothing) {
    for (bool source_missing : {true, false}) {
        SCOPED_TRACE(source_missing);
        b.db->empty(Tr2Row::def());
        cash(source_missing ? "02" : "01", source_missing ? "2002" : "1001", 5000);
        // a frozen-funds row of the missing account is not its cash
        b.add("123456", source_missing ? "01" : "02", source_missing ? "1001" : "2002", "xj", -300);
        const std::string before = test::dump_tr2(*b.db);
        p.expect_message(ledger::kNoCashRow);
        EXPECT_THROW(transfers.transfer({"01", "1001"}, {"02", "2002"}, "1000"), Stopped);
        EXPECT_EQ(test::dump_tr2(*b.db), before);
        EXPECT_TRUE(ledger().empty());
    }
}

// Only open rows with an empty first field name an account. The second 01/1001 row adds nothing,
// the "P…" and "###" rows give none, and the list comes back ordered by broker and then account
// number.
TEST_F(TransfersTest, AccountsAreKeyedByBrokerAndNumber) {
    Tr2Row a = cash("01", "1001", 5000);
    Tr2Row same_number = cash("02", "1001", 700);
    Tr2Row c = cash("02", "2002", 0);
    b.add("", "01", "1001", "600000", 100);
    b.add("P2026010110", "03", "3003", "600000", 100);  // closed rows give no account
    b.add("###", "zzc", "", "zzc", 0);
    std::vector<FundAccount> accounts = transfer_accounts(*b.db);
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0], (FundAccount{"01", "1001"}));
    EXPECT_EQ(accounts[1], (FundAccount{"02", "1001"}));
    EXPECT_EQ(accounts[2], (FundAccount{"02", "2002"}));
    p.expect_message("资金帐户1001转出数额10");
    p.expect_message("资金帐户2002转入数额10");
    p.expect_message("资金进出文件添加记录成功,按结算货币计算金额是10");
    // The source 02/1001 shares its number with 01/1001, and the checks show only the row of
    // broker 02 is debited.
    transfers.transfer({"02", "1001"}, {"02", "2002"}, "10");
    EXPECT_DOUBLE_EQ(amt(a), 5000);
    EXPECT_DOUBLE_EQ(amt(same_number), 690);
    EXPECT_DOUBLE_EQ(amt(c), 10);
}

// Missing accounts are refused with a message and Stopped. A non-numeric amount and one with a
// third decimal place throw invalid_argument. Every case is refused before the holdings or the
// ledger change.
TEST_F(TransfersTest, RefusalsComeBeforeAnyWrite) {
    cash("01", "1001", 5000);
    const std::string before = test::dump_tr2(*b.db);
    struct Case {
        FundAccount from, to;
        const char* amount;
        const char* message;  // nullptr: refused as not an amount
    } cases[] = {
        {{}, {"01", "1001"}, "1000", kNoSource},
        {{"01", "1001"}, {}, "1000", kNoDestination},
        {{"01", "1001"}, {"01", "1001"}, "abc", nullptr},
        {{"01", "1001"}, {"01", "1001"}, "300000.055", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        if (c.message) {
            p.expect_message(c.message);
            EXPECT_THROW(transfers.transfer(c.from, c.to, c.amount), Stopped);
        } else {
            EXPECT_THROW(transfers.transfer(c.from, c.to, c.amount), std::invalid_argument);
        }
    }
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_TRUE(ledger().empty());
}

// The cash moves to the cent: 1000000 - 300000.05 = 699999.95. The settlement message shows
// 300000.
TEST_F(TransfersTest, MoneyIsKeptToTheCent) {
    Tr2Row from = cash("01", "1001", 1000000);
    Tr2Row to = cash("02", "2002", 0);
    p.expect_message("资金帐户1001转出数额300000.05");
    p.expect_message("资金帐户2002转入数额300000.05");
    p.expect_message("资金进出文件添加记录成功,按结算货币计算金额是300000");
    transfers.transfer({"01", "1001"}, {"02", "2002"}, "300000.05");
    EXPECT_DOUBLE_EQ(amt(from), 699999.95);
    EXPECT_DOUBLE_EQ(amt(to), 300000.05);
}

// The account rate is 1.06, so depositing 1000 raises the cash by 1000 to 6000 and books 1060 in
// the ledger. Then -500 lowers the cash to 5500 and books -530. zs with no name takes the name
// from its earlier ledger row.
TEST_F(TransfersTest, DepositsMoveCashAndRecordTheConvertedAmount) {
    Tr2Row hk = cash("01", "1001", 5000, 1.06);
    Fund2Row known;
    known.dt = Date(2026, 1, 5), known.pycode = "zs", known.name = "张三", known.input = 100;
    tables::save_row(*b.db, known);
    struct Case {
        const char* code;
        const char* name;
        const char* amount;
        double cash_after;
        const char* converted;
        const char* stored_name;
    } cases[] = {
        {"zs", "", "1000", 6000, "1060", "张三"},      // name from the ledger
        {"ls", "李四", "-500", 5500, "-530", "李四"},  // a withdrawal lowers the cash row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        p.expect_message(std::string("持仓文件相应资金帐户金额已经增加") + c.amount);
        p.expect_message(std::string("资金进出文件添加记录成功,投资额折算成") + c.converted);
        transfers.deposit({c.code, c.name, {"01", "1001"}, c.amount, "a", "备注"});
        EXPECT_DOUBLE_EQ(amt(hk), c.cash_after);
        Fund2Row last = row_of(c.code);
        EXPECT_EQ(last.name, c.stored_name);
        EXPECT_DOUBLE_EQ(last.input, std::stod(c.converted));
        EXPECT_EQ(last.xabc, "a");
        EXPECT_EQ(last.note, "备注");
        EXPECT_EQ(last.qsdm, "01");
        EXPECT_EQ(last.zjzh, "1001");
    }
}

// Codes that are empty, "***" or start with "$" are refused as investor codes. Empty or unknown
// types and an account holding only frozen funds are refused too, each with its message and
// Stopped, and nothing is written.
TEST_F(TransfersTest, DepositRefusals) {
    cash("01", "1001", 5000);
    b.add("123456", "02", "2002", "xj", -300);  // only frozen funds in 02/2002
    const std::string before = test::dump_tr2(*b.db);
    struct Case {
        Deposit d;
        const char* message;
    } cases[] = {
        {{"", "", {"01", "1001"}, "1000", "a", ""}, kNoInvestorCode},
        {{"***", "", {"01", "1001"}, "1000", "a", ""}, kNoInvestorCode},
        {{"$1001", "", {"01", "1001"}, "1000", "a", ""}, kNoInvestorCode},
        {{"zs", "", {}, "1000", "a", ""}, kNoDepositAccount},
        {{"zs", "", {"01", "1001"}, "1000", "", ""}, kNoInvestmentType},
        {{"zs", "", {"01", "1001"}, "1000", "q", ""}, kNoInvestmentType},
        {{"zs", "", {"02", "2002"}, "1000", "a", ""}, ledger::kNoCashRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.pycode + c.d.xabc);
        p.expect_message(c.message);
        EXPECT_THROW(transfers.deposit(c.d), Stopped);
    }
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_TRUE(ledger().empty());
}

// The form starts both amounts at "1000". It lists only zs as an investor, skipping the "$" and
// "***" rows, along with the one cash account and the one type. Choosing index 0 fills the
// deposit's code, name and broker.
TEST_F(TransfersTest, TheFormListsAccountsInvestorsAndTypes) {
    cash("01", "1001", 5000);
    Fund2Row r;
    r.dt = Date(2026, 1, 5), r.pycode = "zs", r.name = "张三";
    tables::save_row(*b.db, r);
    r.row_id = 0, r.pycode = "$1001", r.name = "国泰";
    tables::save_row(*b.db, r);
    r.row_id = 0, r.pycode = "***", r.name = "市场";
    tables::save_row(*b.db, r);
    TransferForm form(transfers, *b.db);
    EXPECT_EQ(form.amount, "1000");
    EXPECT_EQ(form.deposit.amount, "1000");
    ASSERT_EQ(form.accounts.size(), 1u);
    ASSERT_EQ(form.investors.size(), 1u);
    ASSERT_EQ(form.types.size(), 1u);
    form.choose_investor(0);
    form.choose_deposit_account(0);
    EXPECT_EQ(form.deposit.pycode, "zs");
    EXPECT_EQ(form.deposit.name, "张三");
    EXPECT_EQ(form.deposit.account.qsdm, "01");
}

// The investors come in the order their first rows were written, whatever their codes.
TEST_F(TransfersTest, InvestorsComeInTheOrderTheyFirstInvested) {
    Fund2Row r;
    r.dt = Date(2026, 1, 5);
    // Repeated codes keep their first place, and the "***" and "$1001" rows are left out.
    for (const char* code : {"zs", "ab", "***", "ls", "zs", "ab", "$1001", "ca"}) {
        r.row_id = 0, r.pycode = code, r.name = std::string("名") + code;
        tables::save_row(*b.db, r);
    }
    std::string codes;
    for (const Investor& i : transfer_investors(*b.db)) codes += i.pycode + " ";
    EXPECT_EQ(codes, "zs ab ls ca ");
}

}  // namespace
}  // namespace durafin::fund
