// The fund ledger window and the performance chart on the demo book: today's market row on
// showing, the chart's weekly bars and the limit of its compression, the index settings.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/analysis/performance_chart_window.h"
#include "app/demo_main_window.h"
#include "app/fund/fund_ledger_window.h"
#include "core/analysis/performance_chart.h"

namespace durafin::app {
namespace {

using FundWindowsTest = DemoMainWindowTest;

TEST_F(FundWindowsTest, TheFundWindowShowsTodaysMarketRowAfterItsRecalculation) {
    main->findChild<QPushButton*>("fund")->click();
    Tform_fund* fund = main->fund_window();
    ASSERT_TRUE(fund->isVisible());
    EXPECT_EQ(fund->windowTitle(), "基金业绩计算窗口");
    EXPECT_EQ(fund->model().headerData(12, Qt::Horizontal).toString(), "深证成指");  // the first index's name
    const TableModel& m = fund->model();
    // The last row is the market row for the fixed clock's day, recalculated when the window
    // opens.
    const tables::Record& last = m.record(m.rowCount() - 1);
    EXPECT_EQ(last.text("PYCODE"), "***");
    EXPECT_EQ(last.text("DT"), "2026-12-12");
    EXPECT_DOUBLE_EQ(last.number("FUND"), 1150567.5);
    EXPECT_TRUE(fund->findChild<QPushButton*>("management")->isEnabled());
    EXPECT_FALSE(fund->findChild<QPushButton*>("correct")->isVisible());                        // present, hidden
    // The row offered for deletion is the market row of the day before, not the recalculated row
    // for today.
    prompter.expect_default_no_question("删除这个记录吗？\n2026-12-11 *** 市场 13959", false);  // No keeps the row
    fund->findChild<QPushButton*>("delete_row")->click();
    EXPECT_EQ(fund->model().rowCount(), m.rowCount());
    fund->close();
}

TEST_F(FundWindowsTest, TheChartDrawsWeeklyBarsAndStopsCompressingAtItsLimit) {
    TForm_draw* chart = main->chart_window();
    bool checked = false;
    // The performance button runs the chart modally, so the checks are queued on a zero timer and
    // run inside its event loop; checked shows that they ran.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(chart->isVisible());
        EXPECT_EQ(chart->windowTitle(), "业绩统计和比较");
        EXPECT_EQ(chart->picture().size(), QSize(649, 377));
        chart->findChildren<QRadioButton*>().at(0)->click();  // "从头开始"
        for (QRadioButton* b : chart->findChildren<QRadioButton*>())
            if (b->text() == "业绩画周K线") b->click();
        // Choosing weekly bars switches the line type; f reads 1 at this point.
        EXPECT_EQ(chart->chart().line_type(), analysis::LineType::WeeklyBars);
        EXPECT_EQ(chart->chart().f(), 1);
        // At this setting compress refuses with the no-further message instead of compressing.
        prompter.expect_message(analysis::kNoFurther);
        chart->findChild<QPushButton*>("compress")->click();
        // The ending fund figure is the 1,150,567.50 from the fund window rounded up to
        // 1,150,568.00.
        EXPECT_EQ(chart->figure("fund_end"), "1,150,568.00");
        EXPECT_FALSE(chart->figure("price_rate").isEmpty());
        checked = true;
        // Closing from inside the queued checks ends the modal loop, so the click below can
        // return.
        chart->findChild<QPushButton*>("close")->click();
    });
    main->findChild<QPushButton*>("performance")->click();
    // Once the click returns, the queued checks must have run and the chart must be hidden again.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(chart->isVisible());
}

}  // namespace
}  // namespace durafin::app
