// The settings window over the demo book: its five pages, the settlement currency label,
// the price update into the holdings that the main window lists again, the recalculation
// on closing, and the holdings editor's "手工改价".
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/reference/margin_window.h"
#include "app/reference/new_fund_account_window.h"
#include "core/reference/type_options.h"
#include "core/tables/rows.h"

namespace durafin::app {
namespace {

// A fixture over the demo main window. Its helpers reach the settings window through the main
// window's settings_window() accessor, and the tests use them before as well as after the window
// is shown.
class SettingsWindowTest : public DemoMainWindowTest {
protected:
    TForm_set& window() { return *main->settings_window(); }
    // Finds the button by object name among the settings window's descendants, so every name a
    // test passes must match a button there.
    void click(const char* name) { window().findChild<QPushButton*>(name)->click(); }
    // The row of a grid whose first column shows this text.
    int row_of(QTableView* grid, const QString& text) {
        // Scans top to bottom and returns the first match, so a text repeated in column 0 gives
        // the upper row. It returns -1 when nothing matches, which the margin test checks with
        // ASSERT_GE before using the row.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == text) return r;
        return -1;
    }
    // Finds the 当前价 column by its header title, then the row whose first cell shows the code, and
    // returns that cell's display text. An empty string means the column or the code was not
    // found.
    std::string detail_price(const std::string& code) {
        QAbstractItemModel* m = main->findChild<QTableView*>("master")->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == "当前价")
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->index(r, 0).data().toString().toStdString() == code)
                        return m->index(r, c).data().toString().toStdString();
        return "";
    }
};

// Triggering the main window's settings action must show a stay-on-top window whose five pages
// carry these titles in this order.
TEST_F(SettingsWindowTest, FivePagesOpenFromF5AndTheSpeedButton) {
    main->findChild<QAction*>("settings")->trigger();
    ASSERT_TRUE(window().isVisible());
    EXPECT_TRUE(window().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window().windowTitle(), "设置证券类型和代码等窗口");
    QTabWidget* pages = window().pages();
    ASSERT_EQ(pages->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages->tabText(i).toStdString(),
                  (std::vector<std::string>{"类型名表", "代码价格表", "券商代码表", "代码->类型表", "货币定义"}[i]));
    // the margin calculator opens for the type under the cursor
    QTableView* types = window().grid("lx");
    // The demo book must hold the type if. The cursor is set on it before the click because the
    // margin calculator opens for the current type.
    const int futures = row_of(types, "if");
    ASSERT_GE(futures, 0);
    types->setCurrentIndex(types->model()->index(futures, 0));
    click("margin");
    // The margin window is found among the settings window's children and is closed before the
    // remaining checks.
    ASSERT_NE(window().findChild<TForm_bzj*>(), nullptr);
    window().findChild<TForm_bzj*>()->close();
    EXPECT_EQ(window().findChild<QPushButton*>("holding_prices")->toolTip(),
              "用本窗口数据更新持仓文件中股票名和当前价(价格2)");
    EXPECT_GT(window().grid("lx")->model()->rowCount(), 0);
    EXPECT_EQ(window().grid("code_n_p")->model()->headerData(2, Qt::Horizontal).toString(), "最近价");
}

TEST_F(SettingsWindowTest, TheDividendTaxOptionFollowsTheTypeUnderTheCursorAndIsStored) {
    window().show_page(TForm_set::kTypes);
    QTableView* types = window().grid("lx");
    auto* option = window().findChild<QCheckBox*>("dividend_tax_by_holding");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), "红利税按持股期限计算");
    auto point_at = [&](const char* lx) { types->setCurrentIndex(types->model()->index(row_of(types, lx), 0)); };
    point_at("a");
    EXPECT_TRUE(option->isChecked());  // the A-share type by default
    point_at("j");
    EXPECT_FALSE(option->isChecked());
    // Ticking the box while j is current stores the option for j only. Moving to a and clicking
    // clears a's option, as the database checks below confirm: j true, a false.
    option->click();
    point_at("a");
    option->click();
    tables::Database& db = main->session().db();
    EXPECT_TRUE(reference::dividend_tax_by_holding(db, "j"));
    EXPECT_FALSE(reference::dividend_tax_by_holding(db, "a"));
    // The box shows a's stored value and turns checked again on j, so it is reloaded from the
    // stored option each time the cursor moves.
    EXPECT_FALSE(option->isChecked());
    point_at("j");
    EXPECT_TRUE(option->isChecked());
}

TEST_F(SettingsWindowTest, ChangingTheSettlementCurrencyShowsItAndChangesTheRatios) {
    window().show_page(TForm_set::kCurrencies);
    EXPECT_EQ(window().settlement_label(), "rmb 人民币");
    QTableView* bi = window().grid("bi");
    bi->setCurrentIndex(bi->model()->index(row_of(bi, "usd"), 0));
    // The first question is answered no, so the label must still name rmb. The cursor is put on
    // usd again before the second attempt, which is answered yes.
    prompter.expect_question("把结算货币改为美元(usd)吗？各货币的相对比例和持仓文件货币比率将随之改变。", false);
    click("settlement_currency");
    EXPECT_EQ(window().settlement_label(), "rmb 人民币");
    bi->setCurrentIndex(bi->model()->index(row_of(bi, "usd"), 0));
    prompter.expect_question("把结算货币改为美元(usd)吗？各货币的相对比例和持仓文件货币比率将随之改变。", true);
    click("settlement_currency");
    EXPECT_EQ(window().settlement_label(), "usd 美元");
    EXPECT_EQ(bi->model()->index(row_of(bi, "rmb"), 2).data().toString(), "0.140845");  // 1 / 7.1
}

TEST_F(SettingsWindowTest, HoldingPricesReachTheMainWindowAndClosingRecalculates) {
    shell::Session& s = main->session();
    // Writes PRICE2 = 50 for 600036 directly into code_n_p, bypassing the window, so the button
    // has a changed price to carry into the holdings.
    tables::Record r =
        s.db().select(tables::table_def("code_n_p"), "CODE", {"\"CODE\" = ?", {std::string("600036")}}).at(0);
    const tables::Record before = r;
    r.set_number("PRICE2", 50);
    s.db().update_changed(r, before);
    window().show_page(TForm_set::kCodes);
    // Counts holdings_changed: one emission from the button, then a second one from closing the
    // window.
    QSignalSpy refreshed(&window(), &TForm_set::holdings_changed);
    click("holding_prices");
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(detail_price("600036"), "50");
    EXPECT_FALSE(s.holdings().totals_out_of_date());  // valued in the command itself
    s.holdings().mark_out_of_date();                  // as another command may leave them
    // Closing must revalue the totals marked out of date just above and emit holdings_changed
    // again.
    window().close();
    EXPECT_FALSE(s.holdings().totals_out_of_date());
    EXPECT_EQ(refreshed.count(), 2);
}

TEST_F(SettingsWindowTest, TheEditorsManualPriceButtonOpensTheCodePageModally) {
    bool shown_modal = false;
    int page = -1;
    // click() returns only after the modal window closes. The zero-delay timer therefore runs
    // inside the window's modal loop, where it records whether the window is modal, which page is
    // current, and then closes it.
    QTimer::singleShot(0, [&] {
        shown_modal = window().isModal() && window().isVisible();
        page = window().pages()->currentIndex();
        window().close();
    });
    main->holdings_editor()->findChild<QPushButton*>("set_prices")->click();
    EXPECT_TRUE(shown_modal);
    EXPECT_EQ(page, TForm_set::kCodes);
}

TEST_F(SettingsWindowTest, NewFundAccountsDefineCurrencyOpensTheCurrencyPage) {
    TForm2* editor = main->holdings_editor();
    // The new fund account window is created as a child of the editor, which is why it is found
    // below by its type.
    editor->new_fund_account();
    auto* account = editor->findChild<TForm_xjzh*>();
    ASSERT_NE(account, nullptr);
    // This button must show the settings window already turned to the currency page.
    account->findChild<QPushButton*>("define_currency")->click();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().pages()->currentIndex(), TForm_set::kCurrencies);
    window().close();
    account->close();
}

}  // namespace
}  // namespace durafin::app
