// The investment type page: the rules of its fields, insert and delete, leaving the page,
// the unique codes and the check's findings.
#include <gtest/gtest.h>

#include "core/fund/type_form.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

class TypeFormTest : public test::LedgerTest {
protected:
    // The form edits the type table of the fixture's book and reports through the scripted
    // prompter.
    TypeForm form{*b.db, p};
};

TEST_F(TypeFormTest, FeePerDayAndPerYearFollowEachOther) {
    form.insert_new();
    form.set("Xabc", "x");
    form.set("E1", "0.0041");
    EXPECT_DOUBLE_EQ(form.current().e2, 1.5);  // round(0.0041 × 36500) × 0.01 = 149.65 → 150
    // 3.65 a year gives 3.65 / 365 = 0.01 a day.
    form.set("E2", "3.65");
    EXPECT_DOUBLE_EQ(form.current().e1, 0.01);
    // Clearing C1 after C7 was set zeroes e1 and e2 and clears c7 as well.
    form.set("C1", "1");
    form.set("C7", "1");
    form.set("C1", "0");
    const InvestmentType t = form.current();
    EXPECT_EQ(t.e1, 0);
    EXPECT_EQ(t.e2, 0);
    EXPECT_FALSE(t.c7);
    // Setting C5 also sets c6.
    form.set("C5", "1");
    EXPECT_TRUE(form.current().c6);
    EXPECT_THROW(form.set("E4", "abc"), std::invalid_argument);
}

TEST_F(TypeFormTest, ShowInsertDeleteAndLeaveThePage) {
    form.insert_new();
    form.set("Xabc", "A");
    form.insert_new();
    form.set("Xabc", "X");
    form.show();
    EXPECT_EQ(form.current().xabc, "X");
    form.insert_new();
    form.set("Xabc", "x2");
    // x2 is inserted and then removed, leaving A and X.
    form.remove();
    EXPECT_EQ(form.types().size(), 2u);
    p.expect_message(kDuplicateType);
    // "a" matches the existing "A" regardless of case, so it is refused as a duplicate.
    EXPECT_THROW(form.set("Xabc", "a"), Stopped);
    p.expect_message(kDefaultTypeAdded);
    // Leaving the page adds the default type y with a message; the second leave finds it and stays
    // silent.
    form.leave_page();
    std::vector<std::string> codes;
    for (const InvestmentType& t : form.types()) codes.push_back(t.xabc);
    EXPECT_EQ(codes, (std::vector<std::string>{"a", "x", "y"}));
    form.leave_page();  // y is there now: no message
    EXPECT_TRUE(p.all_used());
}

// The settings break one rule per finding. Check reports every finding in a fixed order, ends with
// kCheckEnd and leaves the current type unchanged.
TEST_F(TypeFormTest, CheckReportsEachFindingInOrderAndChangesNothing) {
    form.insert_new();
    for (auto [f, v] : std::vector<std::pair<const char*, const char*>>{{"C1", "1"},
                                                                        {"E6", "-1"},
                                                                        {"C5", "1"},
                                                                        {"E9", "8"},
                                                                        {"C2", "1"},
                                                                        {"E3", "6"},
                                                                        {"C3", "1"},
                                                                        {"E5", "6"},
                                                                        {"C4", "1"},
                                                                        {"E7", "5"},
                                                                        {"C6", "1"}})
        form.set(f, v);
    const InvestmentType before = form.current();
    for (const char* text :
         {"投资类型码和投资类型名不能为空", "此项选中时, e1 或 e2 不应为0", "e2,e4,e6,e8,e10 不应小于0", "e3>=e9不成立",
          "e5>e3不成立", "e7>e5不成立", "此项选中时, e11 应大于0", kCheckEnd})
        p.expect_message(text);
    form.check();
    EXPECT_TRUE(p.all_used());
    EXPECT_EQ(form.current(), before);

    // These values meet every rule: a code and name, e1 above 0, e6 not negative, e3 8 ≥ e9 8, e5
    // 9 > e3, e7 10 > e5 and e11 30 > 0. So check shows only kCheckEnd.
    form.set("Xabc", "b"), form.set("Note", "保底"), form.set("E1", "0.01"), form.set("E6", "0");
    form.set("E3", "8"), form.set("E5", "9"), form.set("E7", "10"), form.set("E11", "30");
    p.expect_message(kCheckEnd);
    form.check();
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::fund
