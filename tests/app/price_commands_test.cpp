// The commands of the desktop program that change prices and quantities, on the demo book:
// each leaves the holdings valued, and F8 writes the day's market row from the new total.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/demo_main_window.h"
#include "app/ledger/corporate_action_window.h"
#include "app/reference/settings_window.h"
#include "core/ledger/corporate_actions.h"
#include "core/tables/rows.h"

namespace durafin::app {
namespace {

using tables::Tr2Row;

class PriceCommandsTest : public DemoMainWindowTest {
protected:
    shell::Session& session() { return main->session(); }
    // Returns the first matching row of the code and wth; .at(0) throws if there is none.
    Tr2Row holding(const std::string& code, const std::string& wth) {
        return tables::load_rows<Tr2Row>(session().db(), "No_PC", {"\"CODE\" = ? AND \"WTH\" = ?", {code, wth}}).at(0);
    }
    // The allstocks row is copied and only PRICE is changed. update_changed compares the copy with
    // the original, inside db.command.
    void set_stock_price(const std::string& code, double price) {
        tables::Database& db = session().db();
        const tables::Record before = db.select(tables::table_def("allstocks"), "CODE", {"\"CODE\" = ?", {code}}).at(0);
        tables::Record r = before;
        r.set_number("PRICE", price);
        db.command([&] { db.update_changed(r, before); });
    }
    // What the main window's upper list shows in a column for a code.
    std::string listed(const std::string& code, const QString& title) {
        // The column is found by its header title and the row by the code in column 0; if either
        // is missing, an empty string is returned.
        QAbstractItemModel* m = main->findChild<QTableView*>("master")->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->index(r, 0).data().toString().toStdString() == code)
                        return m->index(r, c).data().toString().toStdString();
        return "";
    }
    // The recalculation, run again, finds nothing to change.
    void expect_valued() {
        // Each row's values are dumped before and after one more up_calc, so any value the
        // recalculation would still change shows as a differing line.
        const std::string valued = test_dump();
        session().holdings().up_calc();
        EXPECT_EQ(test_dump(), valued);
    }
    std::string test_dump() {
        std::string out;
        // std::to_string keeps six decimals, so a difference smaller than that would not show in
        // the dump.
        for (const Tr2Row& r : tables::load_rows<Tr2Row>(session().db(), tables::kNaturalOrder))
            out += std::to_string(r.row_id) + " " + std::to_string(r.cost1) + " " + std::to_string(r.cost2) + " " +
                   std::to_string(r.income) + " " + std::to_string(r.per) + "\n";
        return out;
    }
};

TEST_F(PriceCommandsTest, HoldingPricesOfTheSettingsWindowAreValuedAtOnce) {
    // 2,000 × 52.80 = 105,600.
    EXPECT_DOUBLE_EQ(holding("601318", "26121109311").cost2, 105600);  // 2,000 at 52.80
    main->findChild<QAction*>("settings")->trigger();
    main->settings_window()->findChild<QPushButton*>("holding_prices")->click();  // 改持仓文件价格: 53.12
    const Tr2Row order = holding("601318", "26121109311");
    EXPECT_DOUBLE_EQ(order.price2, 53.12);
    // 2,000 × 53.12 = 106,240.
    EXPECT_DOUBLE_EQ(order.cost2, 106240);
    EXPECT_NEAR(order.income, 376, 1e-3);
    // The totals were computed again along with the new prices, so nothing is left marked out of
    // date.
    EXPECT_FALSE(session().holdings().totals_out_of_date());
    EXPECT_EQ(listed("601318", "当前价"), "53.12");
    expect_valued();
    main->settings_window()->close();
}

TEST_F(PriceCommandsTest, F8WritesTheDaysMarketRowFromTheNewTotal) {
    set_stock_price("601318", 60);  // into the list, then into the holdings
    main->findChild<QAction*>("speed_update_prices")->trigger();
    const Tr2Row order = holding("601318", "26121109311");
    EXPECT_DOUBLE_EQ(order.price2, 60);
    EXPECT_DOUBLE_EQ(order.cost2, 120000);  // 105,600 + 2,000 x 7.20
    const float discount = session().holdings().totals().discount;
    const std::vector<tables::Fund2Row> ledger = tables::load_rows<tables::Fund2Row>(session().db());
    ASSERT_FALSE(ledger.empty());
    // The last ledger row is the day's market row, marked by the pycode "***".
    const tables::Fund2Row& market = ledger.back();
    EXPECT_EQ(market.pycode, "***");
    EXPECT_EQ(market.dt, Date(2026, 12, 12));
    // discount is a float, so the row's fund is narrowed to float and compared at that precision.
    EXPECT_FLOAT_EQ(static_cast<float>(market.fund), discount);
    expect_valued();
    // The extra recalculation leaves the total that the market row was written from unchanged.
    EXPECT_FLOAT_EQ(session().holdings().totals().discount, discount);
}

TEST_F(PriceCommandsTest, ADividendAppliedInItsWindowIsValued) {
    main->findChild<QAction*>("bonus")->trigger();
    TForm_sp* sp = nullptr;
    // The dividend window is not reached through the main window here, so it is looked for among
    // the visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TForm_sp*>(w); found && found->isVisible()) sp = found;
    ASSERT_NE(sp, nullptr);
    int row = -1;
    for (int r = 0; r < sp->model().rowCount(); ++r)
        if (sp->model().record(r).text("Code") == "600519") row = r;
    ASSERT_GE(row, 0);
    sp->grid()->setCurrentIndex(sp->model().index(row, 0));
    // The record date falls after today, so a question comes up first; it is answered yes before
    // the click.
    prompter.expect_question(ledger::future_action_question(Date(2026, 12, 18)), true);  // registered after today
    prompter.expect_message("1个记录中有,100股；处理成功！" + std::string(ledger::kGrossDividend));  // an A-share type
    sp->findChild<QPushButton*>("apply")->click();
    const Tr2Row lot = holding("600519", "");  // 100 at 1,420 less 27.673 a share, worth 1,486.50
    // 1,420 − 27.673 = 1,392.327 a share; times 100 shares gives the cost of 139,232.7.
    EXPECT_NEAR(lot.price1, 1392.327, 1e-4);
    EXPECT_NEAR(lot.cost1, 139232.7, 0.01);
    EXPECT_DOUBLE_EQ(lot.cost2, 148650);
    EXPECT_FALSE(session().holdings().totals_out_of_date());
    expect_valued();
    sp->close();

    // With the other two commands, the main window as the user sees it afterwards.
    main->findChild<QAction*>("speed_update_prices")->trigger();
    // The 601318 row is selected and scrolled to the centre so that the optional screenshot shows
    // it.
    QTableView* master = main->findChild<QTableView*>("master");
    for (int r = 0; r < master->model()->rowCount(); ++r)
        if (master->model()->index(r, 0).data().toString() == "601318") {
            master->setCurrentIndex(master->model()->index(r, 0));
            master->scrollTo(master->model()->index(r, 0), QAbstractItemView::PositionAtCenter);
        }
    // 106,240.00 is 2,000 shares at 53.12.
    EXPECT_EQ(listed("601318", "市值"), "106,240.00");
    // A screenshot is saved only when the environment variable names a file.
    if (const char* shot = std::getenv("DURAFIN_MAIN_WINDOW_PNG")) main->grab().save(shot);
}

}  // namespace
}  // namespace durafin::app
