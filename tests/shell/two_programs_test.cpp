// Two programs on one book: each logs into the same demo installation through its own
// connection. Writers take turns; one that cannot get the lock fails with the busy message
// and changes nothing; an edit of a row that another command changed since it was read is
// refused and the other command's result stands.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <thread>

#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "core/tables/table.h"
#include "support/book.h"
#include "support/temp_dir.h"

namespace durafin::shell {
namespace {

namespace fs = std::filesystem;
using tables::Tr2Row;

// One program: its own prompter, clock, connection and login into the demo account.
struct Program {
    ScriptedPrompter p;
    FixedClock clock{{Date(2026, 12, 11), 9, 31, 5}};
    Login login;
    std::unique_ptr<Session> s;

    explicit Program(const fs::path& dir) : login(dir, p, clock), s(login.log_in(tables::kDemoAccount, "")) {}

    ledger::OrderFields order(const std::string& wth, const std::string& code, int qty) {
        ledger::OrderFields f;
        f.qsdm = "zszq", f.zjzh = "32150088", f.gddm = "A205517768";
        f.wth = wth, f.code = code, f.lx = "a";
        f.quantity = std::to_string(qty), f.price = "10";
        f.order_date = Date(2026, 12, 11);
        f.trade_date = "2026-12-11";
        return f;
    }
    void buy(const std::string& wth, int qty) {
        p.expect_message(ledger::kBuyDone);
        s->orders().buy(order(wth, "600000", qty));
    }
    void confirm(const std::string& wth, int qty) {
        p.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
        s->orders().confirm(order(wth, "600000", qty));
    }
    std::vector<Tr2Row> rows(const std::string& where, std::vector<tables::Cell> values = {}) {
        return tables::load_rows<Tr2Row>(s->db(), tables::kNaturalOrder, {where, std::move(values)});
    }
    double cash() { return rows("\"QSDM\" = 'zszq' AND \"CODE\" = 'xj' AND \"WTH\" = ''").at(0).amt; }
};

class TwoProgramsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override { tables::create_installation(dir.path(), true); }
};

// Two programs settle different orders while a third recalculates: every command runs in
// its turn, and the book ends as the same commands leave it one after the other.
TEST_F(TwoProgramsTest, WritersTakeTurnsAndEveryOrderIsSettledOnce) {
    constexpr int kOrders = 12;
    Program a(dir.path()), b(dir.path()), c(dir.path());
    const double cash_before = a.cash();
    for (int i = 0; i < kOrders; ++i) a.buy("7000" + std::to_string(10 + i), 100 * (i + 1));
    double frozen = 0;
    for (const Tr2Row& r : a.rows("\"CJ_DH\" = '冻结资金' AND \"WTH\" LIKE '7000%'")) frozen += r.amt;
    EXPECT_EQ(frozen, -10.0 * 100 * kOrders * (kOrders + 1) / 2);

    // Each program's failures, as the user would see them.
    std::vector<std::string> failures[3];
    auto guarded = [&failures](int k, const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            failures[k].push_back(e.what());
        }
    };
    auto settle = [&](Program& p, int k) {
        for (int i = k; i < kOrders; i += 2)
            guarded(k, [&] { p.confirm("7000" + std::to_string(10 + i), 100 * (i + 1)); });
    };
    std::thread ta(settle, std::ref(a), 0), tb(settle, std::ref(b), 1);
    std::thread tc([&] {
        for (int i = 0; i < 6; ++i) guarded(2, [&] { c.s->holdings().up_calc(); });
    });
    ta.join(), tb.join(), tc.join();
    for (const auto& f : failures) EXPECT_EQ(f, std::vector<std::string>{});
    EXPECT_TRUE(a.p.all_used() && b.p.all_used() && c.p.all_used());

    EXPECT_TRUE(a.rows("\"WTH\" LIKE '7000%'").empty()) << "an order is still pending";
    std::vector<Tr2Row> lots = a.rows("\"CODE\" = '600000' AND \"QSDM\" = 'zszq' AND \"WTH\" = ''");
    ASSERT_EQ(lots.size(), static_cast<size_t>(kOrders));
    double quantity = 0, fees = 0;
    for (const Tr2Row& r : lots) quantity += r.amt, fees += r.sxf + r.yhs;
    EXPECT_EQ(quantity, 100.0 * kOrders * (kOrders + 1) / 2);
    EXPECT_NEAR(a.cash(), cash_before + frozen - fees, 0.5);  // every settlement paid once
}

// A program that cannot get the lock within its wait reports the busy message naming the
// account file and leaves the book as it was; once the lock is free the same command runs.
TEST_F(TwoProgramsTest, ACommandThatCannotGetTheLockChangesNothing) {
    Program a(dir.path());
    a.s->db().set_busy_timeout(100);
    const std::string before = test::dump_tr2(a.s->db());

    SQLite::Database other((dir.path() / "demo" / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    const std::string file = (dir.path() / "demo" / tables::kAccountFile).string();
    try {
        a.s->orders().buy(a.order("7100", "600000", 100));
        FAIL() << "the buy ran while another program held the lock";
    } catch (const tables::DatabaseBusy& e) {
        EXPECT_EQ(std::string(e.what()), "数据文件" + file + "正被另一个程序使用，请稍后再试。");
    }
    EXPECT_EQ(test::dump_tr2(a.s->db()), before);
    other.exec("ROLLBACK");

    a.buy("7100", 100);
    EXPECT_EQ(a.rows("\"WTH\" = '7100'").size(), 2u);
}

// A grid edit of the pending order row, begun before another program settled that order,
// is refused when it is written: the settlement stands and the order is not pending again.
TEST_F(TwoProgramsTest, AnEditOfARowChangedSinceItWasReadIsRefused) {
    Program a(dir.path()), b(dir.path());
    a.buy("7200", 300);
    tables::Table grid(a.s->db(), "tr2", tables::kNaturalOrder);
    ASSERT_TRUE(grid.locate("WTH;CODE", {"7200", "600000"}));
    const std::int64_t row = grid.row_id();
    grid.set("NOTE", "x");

    b.confirm("7200", 300);
    EXPECT_THROW(a.s->db().command([&] { grid.post(); }), tables::StaleRecord);

    Tr2Row settled = Tr2Row::from_record(*a.s->db().read(tables::table_def("tr2"), row));
    EXPECT_EQ(settled.wth, "");
    EXPECT_EQ(settled.note, "");
    EXPECT_EQ(grid.text("WTH"), "") << "the cursor shows the row as stored";
    EXPECT_TRUE(a.rows("\"WTH\" = '7200'").empty());

    // An edit begun after the settlement is written, and only its own field.
    grid.set("NOTE", "y");
    a.s->db().command([&] { grid.post(); });
    settled.note = "y";
    EXPECT_EQ(Tr2Row::from_record(*a.s->db().read(tables::table_def("tr2"), row)), settled);
}

}  // namespace
}  // namespace durafin::shell
