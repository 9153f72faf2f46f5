// The order window on a demo installation, opened from the main window's detail list: a buy
// entered in new-order mode, listed with the pending orders, confirmed from there and seen
// as a holding with the cash moved; the long/short choice; the stock code window's choice.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/demo_main_window.h"
#include "app/ledger/order_window.h"
#include "app/reference/stock_code_window.h"
#include "app/shell/help_window.h"
#include "app/shell/main_window.h"
#include "core/ledger/order_form.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::app {
namespace {

using shell::DisplayChoice;

class OrderWindowTest : public DemoMainWindowTest {
protected:
    void SetUp() override {
        DemoMainWindowTest::SetUp();
        order = main->order_window();
    }

    QPushButton* button(const char* name) { return order->findChild<QPushButton*>(name); }
    QRadioButton* side(const char* name) { return order->findChild<QRadioButton*>(name); }
    std::string box(const char* name) { return order->findChild<QLineEdit*>(name)->text().toStdString(); }
    std::string label(const char* name) { return order->findChild<QLabel*>(name)->text().toStdString(); }

    // Puts a main-window grid on the first row whose column `title` holds `value`.
    void choose(const char* grid_name, const char* title, const std::string& value) {
        auto* grid = main->findChild<QTableView*>(grid_name);
        QAbstractItemModel* m = grid->model();
        int c = column(m, title);
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, c).data().toString().toStdString() != value) continue;
            grid->setCurrentIndex(m->index(r, c));
            return;
        }
        FAIL() << "no row with " << title << " " << value;
    }
    static int column(QAbstractItemModel* m, const char* title) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title) return c;
        return 0;
    }
    // "委托记录处理" on the detail row of this security (listing by code).
    void open_on(const std::string& code) {
        main->set_display_choice(DisplayChoice::ByCode);
        choose("master", "代码", code);
        main->findChild<QPushButton*>("order")->click();
    }
    // The rows of the main window's detail list.
    const tables::QueryResult& detail() { return main->holdings_view().detail(); }

    TForm_chuli* order = nullptr;
};

TEST_F(OrderWindowTest, BuyEnteredThenConfirmedFromThePendingList) {
    open_on("600036");
    ASSERT_TRUE(order->isVisible());
    EXPECT_EQ(order->windowTitle(), "手工委托处理窗口");
    EXPECT_TRUE(order->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(order->geometry().topLeft(), QPoint(120, 30));  // its own area, inside the frame
    // New-order mode with the row's account, security and current price.
    EXPECT_EQ(button("toggle")->text(), ">");
    EXPECT_EQ(button("toggle")->toolTip(), "改变缺省的记录操作选择");
    EXPECT_TRUE(button("buy")->isEnabled());
    EXPECT_FALSE(button("short_open")->isEnabled());
    EXPECT_FALSE(button("confirm")->isEnabled());
    EXPECT_EQ(box("code"), "600036");
    EXPECT_EQ(box("price"), "41.85");
    EXPECT_EQ(box("quantity"), "3000");
    EXPECT_EQ(box("wth"), "");
    EXPECT_EQ(box("trade_date"), "2026-12-12");
    EXPECT_EQ(label("qs_label"), "券商:国泰");
    EXPECT_EQ(label("funds_label"), "可用资金：11.35万元");
    EXPECT_EQ(label("buyable_label"), "可买股票：2712股");  // 113503 / 41.85

    order->findChild<QLineEdit*>("quantity")->setText("100");
    prompter.expect_message(ledger::kBuyDone);
    button("buy")->click();
    EXPECT_FALSE(order->isVisible());
    const std::string wth = "26121210001";  // yymmddhhnn and the window's counter
    EXPECT_EQ(order->form().last_order_number(), wth);
    // The main window stays on the security and goes to the new order.
    int row = main->detail_row();
    ASSERT_LT(static_cast<size_t>(row), detail().rows.size());
    EXPECT_EQ(detail().text(row, "委托号"), wth);
    EXPECT_EQ(detail().text(row, "代码"), "600036");

    main->findChildren<QRadioButton*>().at(2)->click();  // "下面显示委托未确认记录"
    choose("detail", "委托号", wth);
    main->findChild<QPushButton*>("order")->click();
    ASSERT_TRUE(order->isVisible());
    EXPECT_EQ(button("toggle")->text(), "<");
    EXPECT_FALSE(button("buy")->isEnabled());
    EXPECT_FALSE(order->findChild<QLineEdit*>("code")->isEnabled());
    EXPECT_TRUE(button("confirm")->isEnabled());
    EXPECT_EQ(box("wth"), wth);
    EXPECT_EQ(box("quantity"), "100");
    EXPECT_EQ(box("trade_date"), "2026-12-12");
    prompter.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
    button("confirm")->click();
    EXPECT_FALSE(order->isVisible());

    // Listed by code: a second open lot of 600036; the account's cash paid value and fees.
    main->set_display_choice(DisplayChoice::ByCode);
    choose("master", "代码", "600036");
    std::vector<double> lots;
    for (size_t r = 0; r < detail().rows.size(); ++r) {
        EXPECT_EQ(detail().text(r, "委托号"), "");
        lots.push_back(detail().number(r, "数量"));
    }
    EXPECT_EQ(lots, (std::vector<double>{3000, 100}));
    choose("master", "代码", "xj");
    bool seen = false;
    for (size_t r = 0; r < detail().rows.size(); ++r) {
        if (detail().text(r, "券商代码") != "gtja") continue;
        EXPECT_NEAR(detail().number(r, "数量"), 113503 - 4185 * (1 + 0.0015 + 0.001), 0.01);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

// A price kept as a 32-bit value comes back in confirm mode as it was typed, not widened.
TEST_F(OrderWindowTest, TheConfirmModePriceShowsAsTyped) {
    open_on("000333");
    EXPECT_EQ(box("price"), "76.88");
    order->findChild<QLineEdit*>("quantity")->setText("100");
    prompter.expect_message(ledger::kBuyDone);
    button("buy")->click();
    const std::string wth = order->form().last_order_number();
    main->findChildren<QRadioButton*>().at(2)->click();  // "下面显示委托未确认记录"
    choose("detail", "委托号", wth);
    main->findChild<QPushButton*>("order")->click();
    ASSERT_TRUE(button("confirm")->isEnabled());
    EXPECT_EQ(box("price"), "76.88");
    order->close();
}

TEST_F(OrderWindowTest, ShortIsRefusedForAnAShareAndOfferedForAFutures) {
    open_on("600036");
    prompter.expect_message(ledger::kShortRefused);
    side("short")->click();
    EXPECT_TRUE(side("long")->isChecked());
    EXPECT_TRUE(button("buy")->isEnabled());
    EXPECT_FALSE(button("short_open")->isEnabled());
    button("help")->click();
    auto* help = order->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->source().path().endsWith("/buysell.html"));
    delete help;
    order->close();

    // The index futures row is short: the short commands are the enabled ones.
    open_on("IF2612");
    EXPECT_TRUE(side("short")->isChecked());
    EXPECT_TRUE(button("short_open")->isEnabled());
    EXPECT_TRUE(button("short_close")->isEnabled());
    EXPECT_FALSE(button("buy")->isEnabled());
    EXPECT_EQ(label("margin_label"), "保证金:0.12倍");
    side("long")->click();
    EXPECT_TRUE(button("buy")->isEnabled());
    EXPECT_FALSE(button("short_open")->isEnabled());
}

TEST_F(OrderWindowTest, StopsLeaveTheWindowOpenAndTheStockCodeWindowFillsTheSecurity) {
    open_on("600036");
    order->findChild<QLineEdit*>("code")->setText(" ");
    prompter.expect_message(ledger::kNoCode);
    button("buy")->click();
    EXPECT_TRUE(order->isVisible());

    button("query")->click();
    TForm_gpdm* stocks = main->stock_code_window();
    ASSERT_TRUE(stocks->isVisible());
    EXPECT_EQ(stocks->geometry().topLeft(), QPoint(200, 30));
    EXPECT_TRUE(stocks->windowFlags() & Qt::WindowStaysOnTopHint);  // not hidden under the order window
    TableModel& m = stocks->model();
    int row = 0;
    while (row < m.rowCount() && m.record(row).text("CODE") != "600519") ++row;
    ASSERT_LT(row, m.rowCount());
    stocks->grid()->setCurrentIndex(m.index(row, 0));
    stocks->findChild<QPushButton*>("choose")->click();
    EXPECT_EQ(box("code"), "600519");
    EXPECT_EQ(label("name_label"), m.record(row).text("NAME"));
    EXPECT_EQ(box("price"), m.record(row).text("PRICE"));
    EXPECT_EQ(box("lx"), "a");
}

// Leaving a picker never changes it: Tab through every field of the window in both modes,
// opened on a row whose shareholder code is not the last of its account.
TEST_F(OrderWindowTest, TabbingThroughTheFieldsChangesNothing) {
    auto walk = [&] {
        QApplication::setActiveWindow(order);
        order->findChild<QComboBox*>("qsdm")->setFocus();
        for (int i = 0; i < 20; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    auto picked = [&](const char* name) { return order->findChild<QComboBox*>(name)->currentText().toStdString(); };
    open_on("300750");
    ASSERT_TRUE(order->isVisible());
    EXPECT_EQ(picked("gddm"), "0167723019");
    walk();
    EXPECT_EQ(picked("qsdm"), "zszq");
    EXPECT_EQ(picked("zjzh"), "32150088");
    EXPECT_EQ(picked("gddm"), "0167723019");
    EXPECT_EQ(box("code"), "300750");

    order->findChild<QLineEdit*>("quantity")->setText("450");
    order->findChild<QLineEdit*>("price")->setText("230");
    prompter.expect_message(ledger::kSellDone);
    button("sell")->click();
    const std::string wth = order->form().last_order_number();
    main->findChildren<QRadioButton*>().at(2)->click();  // the pending orders
    choose("detail", "委托号", wth);
    main->findChild<QPushButton*>("order")->click();
    ASSERT_TRUE(order->isVisible());
    walk();
    EXPECT_EQ(picked("gddm"), "0167723019");
    prompter.expect_message("确认成交处理成功,按OK继续！(左手按空格键选择亦可)");
    button("confirm")->click();
    // the lot of 450 under 0167723019 is closed by the sell
    auto closed = tables::load_rows<tables::Tr2Row>(main->session().db(), "For_PC", {"\"CJ_DH\" = ?", {wth}});
    ASSERT_EQ(closed.size(), 2u);
    for (const auto& r : closed) EXPECT_EQ(r.gddm, "0167723019");
    EXPECT_TRUE(prompter.all_used());
}

}  // namespace
}  // namespace durafin::app
