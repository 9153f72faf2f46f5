// The analysis windows on the demo book: the statistics switching kinds, the grouping's copy
// from right to left, the optimisation and a game with fixed coins.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>

#include <gtest/gtest.h>

#include "app/analysis/game_window.h"
#include "app/analysis/grouping_window.h"
#include "app/analysis/optimise_window.h"
#include "app/analysis/statistics_window.h"
#include "app/demo_main_window.h"
#include "app/models/query_model.h"

namespace durafin::app {
namespace {

using AnalysisWindowsTest = DemoMainWindowTest;

// Coins from a repeating script.
class ScriptedRandom : public Random {
public:
    // The script must hold at least one bit, because bit() takes its index modulo the script's
    // size.
    explicit ScriptedRandom(std::vector<bool> bits) : bits_(std::move(bits)) {}
    // Returns the script's bits in order and starts over when they run out. With the seven-bit
    // script used below, the eighth call has used_ = 7 and reads bits_[7 % 7] = bits_[0].
    bool bit() override { return bits_[used_++ % bits_.size()]; }

private:
    std::vector<bool> bits_;
    // This counter is never reset, so a generator keeps its place across games. Replaying the same
    // coins therefore needs a fresh instance.
    size_t used_ = 0;
};

// Opens the statistics window from the main window's button and checks its first kind, then kind
// 1, then the trade history and its printed report.
TEST_F(AnalysisWindowsTest, StatisticsSwitchKinds) {
    main->findChild<QPushButton*>("statistics")->click();
    // findChild searches recursively, so the window must be created as a descendant of the main
    // window.
    auto* tj = main->findChild<TForm_tj*>();
    ASSERT_TRUE(tj);
    EXPECT_EQ(tj->windowTitle(), "投资组合和盈亏统计");
    EXPECT_EQ(tj->size(), QSize(800, 600));
    auto* grid_box = tj->findChild<QGroupBox*>();
    QGroupBox* shares = nullptr;
    // The last group box whose title matches wins; the loop does not stop at the first.
    for (QGroupBox* b : tj->findChildren<QGroupBox*>())
        if (b->title() == "显示投资比例") shares = b;
    ASSERT_TRUE(shares && grid_box);
    // Kind 0 by type: the chart above a grid of 233 pixels, the totals in the grid.
    EXPECT_TRUE(tj->chart_view()->isVisible());
    EXPECT_EQ(tj->chart_view()->chart()->title(), "投资比例条形图");
    // The bars drawn are those of the chart query, which leaves the total rows out.
    auto expect_bars_of_chart_query = [&] {
        analysis::Statistics stats(main->session().db(), main->session().holdings(), prompter, clock);
        const analysis::ChartData expected =
            analysis::chart_data(*analysis::chart_of(tj->choice()), stats.chart(tj->choice()));
        const auto* series = qobject_cast<QBarSeries*>(tj->chart_view()->chart()->series().first());
        ASSERT_TRUE(series);
        // Only the first two bar sets are compared, so the series must hold at least two.
        for (int s = 0; s < 2; ++s) {
            const QBarSet* set = series->barSets()[s];
            // An ASSERT inside the lambda returns only from the lambda, not from the test.
            ASSERT_EQ(static_cast<size_t>(set->count()), expected.values[static_cast<size_t>(s)].size());
            for (int i = 0; i < set->count(); ++i)
                EXPECT_EQ(set->at(i), expected.values[static_cast<size_t>(s)][static_cast<size_t>(i)].value_or(0));
        }
    };
    expect_bars_of_chart_query();
    EXPECT_EQ(shares->height(), 233);
    // The 8 rows include the total rows that the chart query leaves out.
    EXPECT_EQ(tj->model().result().rows.size(), 8u);
    EXPECT_EQ(tj->grid()->currentIndex().row(), 7);  // the last row is current
    // Switching the choice redraws the chart with a new title and adds a last grid column, both
    // checked next.
    tj->choose(1, 1, 3);
    EXPECT_EQ(tj->chart_view()->chart()->title(), "投资成本和现值条形图");
    EXPECT_EQ(tj->model().result().columns.back(), "增值率");
    expect_bars_of_chart_query();
    // The trade history: no chart, the grid 466 high, the content and profit choices off.
    for (QRadioButton* b : tj->findChildren<QRadioButton*>())
        if (b->text() == "成交历史(按日期)") b->click();
    // The radio button's click alone switches the window's choice to kind 2.
    EXPECT_EQ(tj->choice().kind, 2);
    EXPECT_FALSE(tj->chart_view()->isVisible());
    // With the chart hidden, the grid takes its room: 466 is twice the 233 of kind 0.
    EXPECT_EQ(shares->height(), 466);
    for (QGroupBox* b : tj->findChildren<QGroupBox*>())
        if (b->title() == "选显示内容和方式" || b->title() == "选盈亏类型") {
            EXPECT_FALSE(b->isEnabled());
        }
    QStringList printed;
    // Replacing the print hook captures the report's lines instead of printing them.
    tj->print_report = [&](const QStringList& lines) { printed = lines; };
    // The expected question and its answer must be registered before the click. Answering yes lets
    // the report be produced.
    prompter.expect_question(
        "本操作将根据显示选择打印报告,打印成交历史和平仓报告需用光标指定起始记录,唯选最下面的记录将打印一页最新内容;继续吗？",
        true);
    tj->findChild<QPushButton*>("print_report")->click();
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(printed[1].contains("历史记录--显示种类:成交历史(按日期)"));
    tj->close();
}

TEST_F(AnalysisWindowsTest, GroupingRightToLeft) {
    main->findChild<QPushButton*>("optimise")->click();
    auto* yh1 = main->findChild<TForm_yh1*>();
    ASSERT_TRUE(yh1);
    // The grouping window already exists when the optimisation window does; the button only shows
    // it.
    TForm_devide* devide = yh1->grouping_window();
    yh1->findChild<QPushButton*>("grouping")->click();
    ASSERT_TRUE(devide->isVisible());
    GroupingModel& right = devide->right();
    ASSERT_EQ(right.rowCount(), 7);
    EXPECT_EQ(right.data(right.index(1, 0)).toString(), "a");
    // Registered before setData, because group 7 is refused with this message and setData returns
    // false.
    prompter.expect_message(analysis::kGroupOutOfRange);
    EXPECT_FALSE(right.setData(right.index(1, 4), "7"));
    ASSERT_TRUE(right.setData(right.index(1, 4), "2"));  // A股 into group 2
    // Answering no to the ready question leaves the left grid as it was.
    prompter.expect_question(analysis::kGroupsReady, false);
    devide->findChild<QPushButton*>("apply")->click();
    GroupingModel& left = devide->left();
    EXPECT_EQ(left.data(left.index(1, 3)).toInt(), 3);  // No: nothing changed
    prompter.expect_question(analysis::kGroupsReady, true);
    devide->findChild<QPushButton*>("apply")->click();
    // After the yes answer, the left grid's row 1 carries the code and the new group 2.
    EXPECT_EQ(left.data(left.index(1, 0)).toString(), "600036");
    EXPECT_EQ(left.data(left.index(1, 3)).toInt(), 2);
    // Closing the grouping window recomputes the optimisation window's current allocation.
    devide->findChild<QPushButton*>("close")->click();
    EXPECT_EQ(yh1->box_text("header2").toStdString(), "美的集团等");  // the first A share by code
    yh1->close();
}

TEST_F(AnalysisWindowsTest, OptimiseThenSimulateWithFixedCoins) {
    main->findChild<QPushButton*>("optimise")->click();
    auto* yh1 = main->findChild<TForm_yh1*>();
    ASSERT_TRUE(yh1);
    EXPECT_EQ(yh1->windowTitle(), "投资组合优化和模拟");
    // These are the defaults shown before any optimisation runs.
    EXPECT_EQ(yh1->box_text("levels1"), "95/115/135");
    EXPECT_EQ(yh1->box_text("p1_3"), "593");
    // The generator is set before the optimise click, so the computed and suggested values depend
    // on this coin script.
    yh1->set_random(std::make_unique<ScriptedRandom>(std::vector<bool>{true, false, true, true, false, true, false}));
    yh1->findChild<QPushButton*>("optimise")->click();
    EXPECT_EQ(yh1->box_text("computer1"), "886");
    EXPECT_EQ(yh1->box_text("suggest1"), "998");
    // A parameter dialog cancelled: nothing written, nothing loaded.
    yh1->choose_save_file = [] { return QString(); };
    yh1->findChild<QPushButton*>("save")->click();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "default.prd"));
    yh1->choose_open_file = [] { return QString(); };
    yh1->findChild<QPushButton*>("load")->click();
    EXPECT_EQ(yh1->box_text("levels1"), "95/115/135");

    TForm_yh2* game = yh1->simulate();
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(game->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* turns = game->findChild<QSpinBox*>("turns");
    EXPECT_EQ(turns->minimum(), 10);
    EXPECT_EQ(turns->maximum(), 1000);
    turns->setValue(30);
    game->findChild<QPushButton*>("start")->click();
    // Polls up to 200 times at 5 ms each, about a second, for the game to finish; the next ASSERT
    // fails if it is still running.
    for (int i = 0; i < 200 && game->running(); ++i) QTest::qWait(5);
    ASSERT_FALSE(game->running());
    ASSERT_TRUE(game->game());
    EXPECT_EQ(game->game()->turns, 30);
    EXPECT_EQ(game->drawn_turn(), 30);
    EXPECT_EQ(game->ranking().size(), 4);
    EXPECT_EQ(game->wealth_picture().size(), QSize(650, 235));
    // The same coins again: the same game.
    const auto first = *game->game();
    // A new generator with the same bits starts again from the first coin. Reusing the old one
    // would continue where it stopped and give a different game.
    yh1->set_random(std::make_unique<ScriptedRandom>(std::vector<bool>{true, false, true, true, false, true, false}));
    TForm_yh2* again = yh1->simulate();
    again->findChild<QSpinBox*>("turns")->setValue(30);
    again->start();
    EXPECT_EQ(again->game()->wealth, first.wealth);
    // The back button closes the second game window.
    again->findChild<QPushButton*>("back")->click();
    game->close();
    yh1->close();
}

TEST_F(AnalysisWindowsTest, GameWindowMadeHiddenWithTheOptimisationWindow) {
    main->findChild<QPushButton*>("optimise")->click();
    auto* yh1 = main->findChild<TForm_yh1*>();
    ASSERT_TRUE(yh1);
    // The game window is made hidden together with the optimisation window and holds no game yet.
    // The QPointer turns null if it is destroyed.
    QPointer<TForm_yh2> first = yh1->game_window();
    ASSERT_TRUE(first);
    EXPECT_EQ(yh1->findChildren<TForm_yh2*>().size(), 1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->game());

    yh1->set_random(std::make_unique<ScriptedRandom>(std::vector<bool>{true, false, false, true, true, false}));
    // The button shows the existing hidden window instead of making another, so the count stays 1.
    yh1->findChild<QPushButton*>("simulate")->click();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(yh1->findChildren<TForm_yh2*>().size(), 1);
    first->findChild<QSpinBox*>("turns")->setValue(10);
    first->start();  // plays with the generator set after the window was made
    ASSERT_TRUE(first->game());
    EXPECT_EQ(first->game()->turns, 10);

    // While it is on screen, "投资模拟" opens a further window; closed, that one is gone.
    QPointer<TForm_yh2> second = yh1->simulate();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    second->findChild<QPushButton*>("back")->click();
    // The back click schedules deletion; flushing deferred deletes runs it, so the QPointer
    // becomes null. Without the flush, it would still point at the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);

    // "返回" only hides the first; "投资模拟" shows it again as new, without the last game.
    first->findChild<QPushButton*>("back")->click();
    // The same flush proves the first window is only hidden: its QPointer survives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    // simulate hands back the same window object, reset so it holds no game or ranking.
    EXPECT_EQ(yh1->simulate(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->game());
    EXPECT_TRUE(first->ranking().isEmpty());
    yh1->close();
}

TEST_F(AnalysisWindowsTest, AnalysisWindowsCloseWithTheMainWindow) {
    main->show_statistics();
    main->show_optimisation();
    QPointer<TForm_tj> tj = main->findChild<TForm_tj*>();
    QPointer<TForm_yh1> yh1 = main->findChild<TForm_yh1*>();
    QPointer<TForm_yh2> game = yh1->simulate();
    ASSERT_TRUE(tj && yh1 && game);
    // All three QPointers are null right after close, with no deferred-delete flush.
    main->close();  // logging out ends the session: its windows go first
    EXPECT_FALSE(tj);
    EXPECT_FALSE(yh1);
    EXPECT_FALSE(game);
}

}  // namespace
}  // namespace durafin::app
