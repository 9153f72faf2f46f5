// The investment type page, the commission page with its statistics window, and the
// referral reward window opened from the fund window, on the demo book.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>

#include "app/demo_main_window.h"
#include "app/fund/commission_page.h"
#include "app/fund/commission_stats_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/investment_type_page.h"
#include "app/fund/reward_window.h"
#include "core/common/display.h"
#include "core/fund/commission.h"
#include "core/tables/rows.h"

namespace durafin::app {
namespace {

using FundMoneyWindowsTest = DemoMainWindowTest;

// The message shown after booking one investor's commission: one withdrawal record settled against
// its investment.
const char* const kSettled = "撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！";

TEST_F(FundMoneyWindowsTest, TheTypePageDerivesTheYearlyFeeWhenTheDailyOneIsLeft) {
    TypePage page(main->session());
    page.open_page();
    EXPECT_EQ(page.edit("Xabc")->text(), "x");  // the page opens on type x
    // setText alone leaves the edit unmodified, so the test marks it modified and emits
    // editingFinished to mimic typing and leaving the box.
    QLineEdit* e1 = page.edit("E1");
    e1->setText("0.0041");
    e1->setModified(true);
    emit e1->editingFinished();
    // Finishing the daily fee in E1 makes the page fill E2, the yearly fee, from it.
    EXPECT_EQ(page.edit("E2")->text(), "1.5");
    // The derived value also reaches the form's current type, not only the edit box.
    EXPECT_DOUBLE_EQ(page.form().current().e2, 1.5);
    // Clicking C5 also leaves C6 checked.
    page.check("C5")->click();
    EXPECT_TRUE(page.check("C6")->isChecked());
    // With C1 checked and E1 set to 0, E2 follows to 0, so the check button reports the zero fee
    // before its closing message.
    page.check("C1")->click();
    page.edit("E1")->setText("0");
    page.edit("E1")->setModified(true);
    emit page.edit("E1")->editingFinished();
    EXPECT_EQ(page.edit("E2")->text(), "0");
    prompter.expect_message("此项选中时, e1 或 e2 不应为0");
    prompter.expect_message("检测结束！");
    page.findChild<QPushButton*>("check_type")->click();
    page.leave_page();  // type y exists: no message
}

TEST_F(FundMoneyWindowsTest, DeletingATypeAsksNamingItAndNoKeepsIt) {
    TypePage page(main->session());
    page.open_page();
    const int types = page.grid()->model()->rowCount();
    ASSERT_EQ(page.edit("Xabc")->text(), "x");
    // The question names the type's code and its description; it defaults to No because Yes
    // removes data.
    const std::string question = "删除这个投资类型吗？\nx 年超6%提成20%";
    prompter.expect_default_no_question(question, false);
    page.findChild<QPushButton*>("delete_type")->click();
    // Answering No leaves both the grid and the current type as they were.
    EXPECT_EQ(page.grid()->model()->rowCount(), types);
    EXPECT_EQ(page.edit("Xabc")->text(), "x");

    prompter.expect_default_no_question(question, true);
    page.findChild<QPushButton*>("delete_type")->click();
    // Answering Yes removes exactly one row, and no remaining type keeps the code x.
    EXPECT_EQ(page.grid()->model()->rowCount(), types - 1);
    for (const fund::InvestmentType& t : page.form().types()) EXPECT_NE(t.xabc, "x");
}

TEST_F(FundMoneyWindowsTest, TheCommissionPageSearchesBooksAndShowsTheStatistics) {
    CommissionPage page(main->session());
    auto* book_selected = page.findChild<QPushButton*>("book_selected");
    // Both booking buttons stay disabled until a search has filled the grid.
    EXPECT_FALSE(book_selected->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>("book_all")->isEnabled());
    page.findChild<QPushButton*>("search")->click();
    ASSERT_TRUE(book_selected->isEnabled());
    ASSERT_EQ(page.model().rowCount(), 2);  // ls (type x) and ww (type b), a year old
    EXPECT_EQ(page.model().headerData(1, Qt::Horizontal).toString(), "投资人码");
    EXPECT_EQ(page.model().data(page.model().index(0, 1)).toString(), "ls");

    // The spy counts the page's booked signal, which fires once for this one booking.
    QSignalSpy booked(&page, &CommissionPage::booked);
    prompter.expect_message(kSettled);
    book_selected->click();  // the first row: ls
    EXPECT_EQ(booked.count(), 1);
    ASSERT_EQ(page.model().rowCount(), 1);  // ww is left

    // The statistics window exists before it is shown; the button makes it visible at a fixed 800
    // by 600 size.
    TForm_tb* stats = page.stats_window();
    page.findChild<QPushButton*>("show_stats")->click();
    EXPECT_TRUE(stats->isVisible());
    EXPECT_EQ(stats->windowTitle(), "提成统计");
    EXPECT_EQ(stats->size(), QSize(800, 600));
    // It opens with a rate of 12 and its first year selected, while the year list runs up to the
    // fixed clock's year.
    EXPECT_EQ(stats->rate_box()->text(), "12");
    EXPECT_EQ(stats->year_box()->currentText(), "2007");
    EXPECT_EQ(stats->year_box()->itemText(stats->year_box()->count() - 1), "2026");
    stats->findChild<QPushButton*>("show_settled")->click();
    // The totals start at withdrawal number 1, the one just booked.
    EXPECT_TRUE(stats->totals_text().startsWith("开始撤资序号:1    提成合计:"));
    const QAbstractItemModel* upper = stats->upper()->model();
    ASSERT_EQ(upper->rowCount(), 1);  // the closed part of ls's investment
    EXPECT_EQ(upper->headerData(0, Qt::Horizontal).toString(), "撤资号");
    EXPECT_EQ(stats->lower()->model()->rowCount(), 2);  // the withdrawal and the investment it closed

    stats->rate_box()->setText("100");
    // A rate of 100 is refused with the same message that the search gives below for non-numeric
    // text.
    prompter.expect_message(fund::kBadRate);
    stats->findChild<QPushButton*>("show_settled")->click();
    // The search reads the statistics window's rate box.
    stats->rate_box()->setText("abc");
    prompter.expect_message(fund::kBadRate);
    page.findChild<QPushButton*>("search")->click();
    stats->close();
}

// The reward button is hidden on the fund window, yet clicking it from code still runs its
// command.
TEST_F(FundMoneyWindowsTest, TheFundWindowsHiddenRewardCommandOpensTheRewardWindow) {
    main->findChild<QPushButton*>("fund")->click();
    Tform_fund* fund = main->fund_window();
    const TableModel& m = fund->model();
    // Finds a withdrawal by zs, which has a negative INPUT, and the market row, which is marked
    // *** in PYCODE; the last match of each wins.
    int withdrawal = -1, market = -1;
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.record(r).number("INPUT") < 0 && m.record(r).text("PYCODE") == "zs") withdrawal = r;
        if (m.record(r).text("PYCODE") == "***") market = r;
    }
    ASSERT_GE(withdrawal, 0);
    auto* reward = fund->findChild<QPushButton*>("reward");
    EXPECT_FALSE(reward->isVisible());

    fund->grid()->setCurrentIndex(m.index(market, 0));
    // On the market row the command refuses with a message and opens no reward window.
    prompter.expect_message(fund::kNotAWithdrawal);
    reward->click();
    EXPECT_EQ(fund->findChild<TForm_reward*>(), nullptr);

    fund->grid()->setCurrentIndex(m.index(withdrawal, 0));
    const tables::Record& w = m.record(withdrawal);
    prompter.expect_message(fund::kNoIntroducer);  // zs was introduced by nobody
    // Even without an introducer the window opens, after the message.
    reward->click();
    auto* window = fund->findChild<TForm_reward*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->figure("name"), "张三");
    EXPECT_EQ(window->figure("amount"), "150,000.00");
    // The commission is recomputed here as INPUT minus PRICE times UNIT rounded to a whole number,
    // then formatted as money to match the window's figure.
    const double c = w.number("INPUT") - std::nearbyint(w.number("PRICE") * w.number("UNIT"));
    EXPECT_EQ(window->figure("commission").toStdString(), show_money(c));
    // Confirm stays disabled for this withdrawal, so cancel closes the window without booking
    // anything.
    EXPECT_FALSE(window->confirm()->isEnabled());
    window->findChild<QPushButton*>("cancel")->click();
    fund->close();
}

}  // namespace
}  // namespace durafin::app
