// The page "投资人收益率" of the fund management window on the demo book: one grid line per
// holder as the core computes them, the whole fund last, both rates under their labels; a
// later start gives a span too short for rates; a date that is no date is named in a message.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/fund/management_window.h"
#include "app/fund/returns_page.h"
#include "core/fund/investor_returns.h"

namespace durafin::app {
namespace {

using ReturnsPageTest = DemoMainWindowTest;

QString cell(const QueryModel& m, int row, int column) { return m.data(m.index(row, column)).toString(); }

TEST_F(ReturnsPageTest, ShowsEachInvestorAndTheWholeFundWithBothRatesLabelled) {
    TForm_fundreport w(main->session());
    w.show();
    auto* page = w.findChild<ReturnsPage*>("returns");
    ASSERT_TRUE(page);
    w.pages()->setCurrentWidget(page);
    EXPECT_EQ(w.pages()->tabText(w.pages()->indexOf(page)), "投资人收益率");

    const std::vector<fund::InvestorReturn> lines = fund::investor_returns(main->session().db(), {});
    const QueryModel& m = page->model();
    ASSERT_GE(lines.size(), 3u);
    ASSERT_EQ(m.rowCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString(), "资金加权收益率(年化)");
    EXPECT_EQ(m.headerData(7, Qt::Horizontal).toString(), "基金净值收益率(年化)");
    for (int i = 0; i < m.rowCount(); ++i) {
        const fund::InvestorReturn& l = lines[static_cast<size_t>(i)];
        SCOPED_TRACE(l.investor);
        EXPECT_EQ(cell(m, i, 0).toStdString(), l.investor);
        EXPECT_EQ(cell(m, i, 4).toStdString(), show_money(l.value));
        EXPECT_EQ(cell(m, i, 6).toStdString(), fund::irr_text(l));
        EXPECT_EQ(cell(m, i, 7).toStdString(), fund::unit_return_text(l));
    }
    EXPECT_EQ(cell(m, m.rowCount() - 1, 1), "全体投资人");

    // The demo ledger's last day: a span of one day has no yearly rates.
    page->from()->setText("2026-12-12");
    page->findChild<QPushButton*>("calculate")->click();
    ASSERT_GT(m.rowCount(), 0);
    EXPECT_EQ(cell(m, m.rowCount() - 1, 6), "期限不足");
    EXPECT_EQ(cell(m, m.rowCount() - 1, 7), "期限不足");

    page->to()->setText("2026/02/01");
    prompter.expect_message("日期格式应为yyyy-mm-dd: \"2026/02/01\"");
    page->findChild<QPushButton*>("calculate")->click();
    w.close();
}

}  // namespace
}  // namespace durafin::app
