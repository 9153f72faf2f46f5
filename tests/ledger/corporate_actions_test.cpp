// Bonus shares, rights issues and dividends applied to the open lots, the rows they leave
// alone, the refusals, and the list's own commands.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "core/fund/transfers.h"
#include "core/ledger/corporate_actions.h"
#include "support/ledger_fixture.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

// lot() saves an open holding of a code with a purchase price and date and bs set to 1. action()
// saves an action for code 600000 registered on 2026-06-30.
class CorporateActionsTest : public test::LedgerTest {
protected:
    // Passes the test's wth through to b.add. The default empty wth is what
    // OnlyOpenLotsBoughtByTheRegistrationDateTakePart treats as an open lot.
    Tr2Row lot(double amt, double price, Date bought, const std::string& wth = "", const std::string& code = "600000") {
        Tr2Row r = b.add(wth, "01", "1001", code, amt);
        r.price1 = price, r.date1 = bought, r.bs = 1;
        tables::save_row(*b.db, r);
        return r;
    }
    ActionRow action(const char* sph, double num, double price = 0, double tax = 0) {
        ActionRow a;
        a.dj_date = registered, a.code = "600000", a.sph = sph, a.num = num, a.price = price, a.tax = tax;
        tables::save_row(*b.db, a);
        return a;
    }

    const Date registered{2026, 6, 30};
    // Runs under account "demo"; the fetch test builds a second instance under "user" to show the
    // refusal.
    CorporateActions actions{*b.db, stocks, p, clock, b.dir.path(), "demo"};
};

// A bonus of 3 per 10 on 1000 shares gives 1300 shares at 13000 / 1300 = 10. A rights issue of 2
// at 5 costs 1000 cash: 5000 → 4000, price (11000 + 1000) / 1200 = 10. A dividend of 1.5 per 10
// pays 150 less 20 % = 120: cash 5120, price 10 - 0.12 = 9.88.
TEST_F(CorporateActionsTest, TheThreeKindsChangeLotsCashAndTheActionRow) {
    struct Case {
        const char* sph;
        double num, price, tax, amt0, price0;
        double amt, price1, cash;
        const char *amt1, *amt2, *amt12, *note;
    } cases[] = {
        {"s", 3, 0, 0, 1000, 13, 1300, 10, 5000, "1000股", "300股", "1300股", "送3"},
        {"p", 2, 5, 0, 1000, 11, 1200, 10, 4000, "1000股", "200股", "1200股", "配2"},
        {"h", 1.5, 0, 0.2, 1000, 10, 1000, 9.88, 5120, "1000股", "120元", "1000股", "派1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sph);
        // Empties the holdings table before each case, so every case starts from 5000 cash and one
        // lot.
        b.db->empty(Tr2Row::def());
        Tr2Row cash = b.add("", "01", "1001", "xj", 5000);
        Tr2Row held = lot(c.amt0, c.price0, Date(2026, 6, 1));
        ActionRow a = action(c.sph, c.num, c.price, c.tax);
        p.expect_message("1个记录中有,1000股；处理成功！");
        EXPECT_EQ(actions.apply(a.row_id, true), 1);
        Tr2Row after = b.reread(held);
        EXPECT_DOUBLE_EQ(after.amt, c.amt);
        // Compared as floats so the division leaves room for rounding in price1.
        EXPECT_FLOAT_EQ(static_cast<float>(after.price1), static_cast<float>(c.price1));
        EXPECT_EQ(after.note, c.note);
        EXPECT_DOUBLE_EQ(b.reread(cash).amt, c.cash);
        ActionRow done = b.reread(a);
        EXPECT_EQ(done.amt1, c.amt1);
        EXPECT_EQ(done.amt2, c.amt2);
        EXPECT_EQ(done.amt12, c.amt12);
    }
}

// Only a1 and a2 take part, 1500 shares, and 10 per 10 doubles them to 2000 and 1000. A later
// purchase, the three marked wth values, another code and the cash row stay untouched.
TEST_F(CorporateActionsTest, OnlyOpenLotsBoughtByTheRegistrationDateTakePart) {
    Tr2Row cash = b.add("", "01", "1001", "xj", 5000);
    Tr2Row a1 = lot(1000, 10, Date(2026, 1, 5));
    Tr2Row a2 = lot(500, 12, registered);  // on the day itself
    Tr2Row later = lot(700, 10, registered.plus_days(1));
    Tr2Row total = lot(900, 10, Date(2026, 1, 5), "###");
    Tr2Row closed = lot(800, 10, Date(2026, 1, 5), "P2026020110");
    Tr2Row pending = lot(600, 10, Date(2026, 1, 5), "123456");
    Tr2Row other = lot(400, 10, Date(2026, 1, 5), "", "000001");
    const ActionRow a = action("s", 10);
    p.expect_message("2个记录中有,1500股；处理成功！");
    EXPECT_EQ(actions.apply(a.row_id, false), 2);
    EXPECT_DOUBLE_EQ(b.reread(a1).amt, 2000);
    EXPECT_DOUBLE_EQ(b.reread(a2).amt, 1000);
    for (const Tr2Row* r : {&later, &total, &closed, &pending, &other, &cash}) EXPECT_EQ(b.reread(*r), *r);
    EXPECT_EQ(b.reread(a).amt12, "3000股");
}

// Refused in turn: a zero num, an action whose amt1 is already filled, an unknown kind, and a
// dividend where one lot's account has no cash row. Each refusal throws Stopped and leaves the
// holdings dump and amt1 unchanged.
TEST_F(CorporateActionsTest, RefusalsWriteNothing) {
    b.add("", "01", "1001", "xj", 5000);
    lot(1000, 10, Date(2026, 1, 5));
    b.add("", "02", "2002", "600000", 300);  // a lot of an account without cash
    ActionRow incomplete = action("s", 0);
    ActionRow done = action("s", 3);
    done.amt1 = "1000股";
    tables::save_row(*b.db, done);
    ActionRow wrong = action("x", 3);
    ActionRow no_cash = action("h", 2);
    // One dump taken before the loop, so each refusal is compared against the same state.
    const std::string before = test::dump_tr2(*b.db);
    struct Case {
        const ActionRow& a;
        const char* message;
    } cases[] = {
        {incomplete, kActionIncomplete}, {done, kActionDone}, {wrong, kActionWrongType}, {no_cash, kNoCashRow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        p.expect_message(c.message);
        EXPECT_THROW(actions.apply(c.a.row_id, true), Stopped);
        EXPECT_EQ(test::dump_tr2(*b.db), before);
        EXPECT_EQ(b.reread(c.a).amt1, c.a.amt1);
    }
    // without cash the same dividend goes through
    p.expect_message("2个记录中有,1300股；处理成功！");
    // With false, the dividend covers both lots, 1000 + 300 = 1300 shares.
    EXPECT_EQ(actions.apply(no_cash.row_id, false), 2);
    // and a second apply is refused
    p.expect_message(kActionDone);
    EXPECT_THROW(actions.apply(no_cash.row_id, false), Stopped);
}

// The clock stands at 2026-12-11: an action registered later asks first; No writes nothing.
TEST_F(CorporateActionsTest, AnActionRegisteredAfterTodayAsksFirst) {
    Tr2Row cash = b.add("", "01", "1001", "xj", 5000);
    Tr2Row held = lot(1000, 10, Date(2026, 6, 1));
    ActionRow a = action("h", 1.5);
    a.dj_date = Date(2026, 12, 12);
    tables::save_row(*b.db, a);
    const std::string before = test::dump_tr2(*b.db);
    const std::string question = future_action_question(a.dj_date);
    EXPECT_EQ(question, "登记日2026-12-12在今天之后，此时处理将漏掉登记日前新买的股票；现在就处理吗？");
    struct DefaultNoSeen : ScriptedPrompter {
        std::vector<std::string> asked;
        bool ask_default_no(const std::string& text) override {
            asked.push_back(text);
            return ScriptedPrompter::ask(text);
        }
    } declining;
    declining.expect_question(question, false);
    EXPECT_EQ(CorporateActions(*b.db, stocks, declining, clock, b.dir.path(), "demo").apply(a.row_id, true), 0);
    EXPECT_EQ(declining.asked, std::vector<std::string>{question});  // No is the default
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_EQ(b.reread(a).amt1, "");

    p.expect_question(question, true);
    p.expect_message("1个记录中有,1000股；处理成功！");
    EXPECT_EQ(actions.apply(a.row_id, true), 1);
    // This action has no tax, so the cash gains the full 150 on 1000 shares.
    EXPECT_DOUBLE_EQ(b.reread(cash).amt, 5150);
    EXPECT_EQ(b.reread(held).note, "派1.5");

    // registered today: no question
    ActionRow today = action("s", 1);
    // A registration date equal to the clock's today is not after today, so no question is
    // scripted.
    today.dj_date = clock.today();
    tables::save_row(*b.db, today);
    p.expect_message("1个记录中有,1000股；处理成功！");
    EXPECT_EQ(actions.apply(today.row_id, false), 1);
    // an action already applied is refused as before, without the question
    p.expect_message(kActionDone);
    EXPECT_THROW(actions.apply(a.row_id, true), Stopped);
}

// The mark "送3" is appended to the existing note and cut at the note's width, which drops the "3".
TEST_F(CorporateActionsTest, TheMarkIsCutAtTheNoteWidth) {
    Tr2Row r = lot(1000, 10, Date(2026, 1, 5));
    r.note = "分红记录";  // 8 bytes
    tables::save_row(*b.db, r);
    p.expect_message("1个记录中有,1000股；处理成功！");
    actions.apply(action("s", 3).row_id, false);
    EXPECT_EQ(b.reread(r).note, "分红记录送");  // 10 bytes: the "3" is cut
}

// Each fill_name call names one row and returns its id, or 0 when no row is left unnamed. A listed
// code takes the stock's name from allstocks; an unlisted one takes its own code.
TEST_F(CorporateActionsTest, FillNameOneRowPerRun) {
    test::add_row(*b.db, "allstocks", {{"CODE", "600000"}, {"NAME", "浦发银行"}});
    ActionRow listed = action("s", 3);
    ActionRow unlisted = action("s", 3);
    unlisted.code = "999999";
    unlisted.dj_date = registered.plus_days(1);
    tables::save_row(*b.db, unlisted);
    EXPECT_EQ(actions.fill_name(), listed.row_id);
    EXPECT_EQ(b.reread(listed).name, "浦发银行");
    EXPECT_EQ(b.reread(unlisted).name, "");
    EXPECT_EQ(actions.fill_name(), unlisted.row_id);
    EXPECT_EQ(b.reread(unlisted).name, "999999");
    EXPECT_EQ(actions.fill_name(), 0);
}

// The owner's list is written with amt1 filled and then closed by reset(). The 01-05 row already
// here counts as present, so 11 rows give 10 new ones, amt1 is not copied, and a second fetch adds
// none.
TEST_F(CorporateActionsTest, FetchTakesTheOwnersLastRowsThatAreMissingHere) {
    // the owner's list: 12 actions, of which fetch looks at the last 11
    auto owner_db = tables::Database::open(b.dir.path());
    owner_db->attach_account(b.dir.path() / "user", true);
    for (int i = 0; i < 12; ++i) {
        ActionRow a;
        a.dj_date = Date(2026, 1, 1).plus_days(i), a.code = "600000", a.sph = "s", a.num = 1 + i, a.name = "浦发";
        a.amt1 = "100股";
        tables::save_row(*owner_db, a);
    }
    owner_db.reset();
    ActionRow existing;
    existing.dj_date = Date(2026, 1, 5), existing.code = "600000", existing.sph = "p", existing.num = 9;
    tables::save_row(*b.db, existing);
    EXPECT_EQ(actions.fetch(), 10);  // 11 rows from the second, one of them already here
    std::vector<ActionRow> rows = actions.rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().dj_date, Date(2026, 1, 2));
    EXPECT_EQ(rows[3].sph, "p");  // the existing row is kept as it was
    EXPECT_EQ(rows.back().num, 12);
    EXPECT_EQ(rows.back().amt1, "");  // the results are not copied
    EXPECT_EQ(actions.fetch(), 0);

    // An instance running as the owner account itself refuses to fetch.
    CorporateActions owner{*b.db, stocks, p, clock, b.dir.path(), "user"};
    p.expect_message(kFetchFromOwnerRefused);
    EXPECT_THROW(owner.fetch(), Stopped);

    actions.remove(rows.front().row_id);
    EXPECT_EQ(actions.rows().size(), 10u);
}

}  // namespace
}  // namespace durafin::ledger
