/*
 * Tests check that Date parses only strict zero-padded year-month-day text, with surrounding
 * blanks trimmed and blank text giving the empty date. They also check that Date counts days
 * across months and leap years and that DateTime renders its fixed-width stamps. Finally they
 * check how FixedClock and ScriptedPrompter behave when they stand in for the clock and the
 * dialogs.
 */
#include "core/common/dates.h"
#include "core/common/clock.h"
#include "core/common/prompter.h"

#include <gtest/gtest.h>

namespace durafin {
namespace {

TEST(Dates, ParseFormatAndEmptyDate) {
    Date d = Date::parse("2011-01-05");
    EXPECT_EQ(d.iso(), "2011-01-05");
    EXPECT_EQ(d.yymmdd(), "110105");
    EXPECT_TRUE(Date::parse("").empty());
    EXPECT_TRUE(Date::parse("   ").empty());
    EXPECT_EQ(Date::parse(" 2011-01-05 "), d);
    EXPECT_EQ(Date().iso(), "");
    EXPECT_LT(Date(), d);  // the empty date sorts first
    // Each rejected form breaks a different rule: an impossible day, unpadded fields, missing
    // dashes, trailing text, letters, an inner blank, a sign, month 13 and year zero. Every one
    // must throw DateError instead of yielding an empty date.
    for (const char* bad : {"2011-02-30", "2011-1-5", "20110105", "2011-01-05x", "abcd-ef-gh", "2011-01- 5",
                            "-011-01-05", "2011-13-01", "0000-01-01"})
        EXPECT_THROW(Date::parse(bad), DateError) << bad;
}

TEST(Dates, DayArithmeticCrossesMonthsAndLeapDays) {
    EXPECT_EQ(Date(2024, 2, 28).plus_days(1).iso(), "2024-02-29");
    EXPECT_EQ(Date(2023, 2, 28).plus_days(1).iso(), "2023-03-01");
    EXPECT_EQ(Date(2011, 1, 5).plus_days(-5).iso(), "2010-12-31");
    // No 29 February falls between these two dates, so one calendar year here is 365 days.
    EXPECT_EQ(Date(2026, 12, 13).days_since(Date(2025, 12, 13)), 365);
    EXPECT_EQ(Date::from_serial(0).iso(), "1970-01-01");
}

TEST(Dates, StampsOfOrdersAndClosingMarks) {
    DateTime t{Date(2011, 1, 5), 9, 7, 3};
    EXPECT_EQ(t.yymmddhhnn(), "1101050907");
    EXPECT_EQ(t.mmddhhnnss(), "0105090703");
    EXPECT_EQ(t.yyyymmddhh(), "2011010509");
    // A DateTime built from a date alone has hour zero, so its hour field reads 00.
    EXPECT_EQ((DateTime{Date(2011, 1, 5)}).yyyymmddhh(), "2011010500");
}

TEST(Clock, FixedClockAdvancesAcrossMidnight) {
    FixedClock clock({Date(2010, 12, 31), 23, 59, 30});
    // 23:59:30 plus 45 seconds is 00:00:15 on the next day, which here also rolls over the month
    // and the year.
    clock.advance_seconds(45);
    EXPECT_EQ(clock.now().date.iso(), "2011-01-01");
    EXPECT_EQ(clock.now().second, 15);
    EXPECT_EQ(clock.today().iso(), "2011-01-01");
}

TEST(Prompter, ScriptedPrompterAnswersAndRejectsTheUnexpected) {
    ScriptedPrompter p;
    p.expect_message("找不到记录");
    p.expect_question("确实要删除吗?", false);
    p.inform("找不到记录");
    EXPECT_FALSE(p.ask("确实要删除吗?"));
    EXPECT_TRUE(p.all_used());
    // Once every expectation has been used, any further message has nothing to match and throws
    // Unexpected.
    EXPECT_THROW(p.inform("多余的消息"), ScriptedPrompter::Unexpected);

    ScriptedPrompter q;
    q.expect_message("甲");
    EXPECT_THROW(q.inform("乙"), ScriptedPrompter::Unexpected);
    EXPECT_THROW(stop_with(q, "甲"), Stopped);  // a mismatch does not consume the expected text

    // A question expected with No as its default fails when asked with Yes as the default.
    ScriptedPrompter r;
    r.expect_default_no_question("删除吗?", true);
    EXPECT_THROW(r.ask("删除吗?"), ScriptedPrompter::Unexpected);
    EXPECT_TRUE(r.ask_default_no("删除吗?"));
    r.expect_question("继续吗?", false);  // a plain expectation takes either kind
    EXPECT_FALSE(r.ask_default_no("继续吗?"));
    EXPECT_TRUE(r.all_used());
}

}  // namespace
}  // namespace durafin
