// The quote update window over the demo book, reading a real day file linked into a
// quote program's folder.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/demo_main_window.h"
#include "app/marketdata/quote_update_window.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;

TEST_F(DemoMainWindowTest, QuoteUpdateWindowListsOrWritesTheLastCloses) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "dayline" / "tradingmaster" / "sh600400.day";
    if (!fs::exists(real)) GTEST_SKIP() << real << " is missing";
    const fs::path q = dir.path() / "q" / "vipdoc" / "sh" / "lday";
    fs::create_directories(q);
    fs::create_symlink(real, q / "sh600036.day");
    main->session().quote_sources().set_path((dir.path() / "q").string());

    main->findChild<QAction*>("read_quote_prices")->trigger();
    auto* w = main->findChild<QuoteUpdateWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->height(), 480);
    w->findChild<QCheckBox*>("experiment")->setChecked(false);
    EXPECT_EQ(w->height(), 280);
    w->set_display(marketdata::Display::UpdateOnly);
    EXPECT_EQ(w->height(), 280 - 165);

    w->set_display(marketdata::Display::ShowOnly);
    w->findChild<QPushButton*>("update_holdings")->click();
    ASSERT_EQ(w->list()->count(), 1);
    EXPECT_EQ(w->list()->item(0)->text(), "600036:5.99");

    w->set_display(marketdata::Display::Both);
    w->findChild<QPushButton*>("update_holdings")->click();
    tables::Record row = main->session().db().select(tables::table_def("tr2"), "No_PC",
                                                     {"\"CODE\" = ?", {std::string("600036")}}).at(0);
    EXPECT_DOUBLE_EQ(row.number("PRICE2"), 5.99);

    // The dbf source updates only: the display choice is set and disabled.
    auto* sources = w->findChild<QComboBox*>("sources");
    sources->setCurrentIndex(sources->findText("dbf"));
    EXPECT_EQ(w->display(), marketdata::Display::UpdateOnly);
    prompter.expect_message("路径没设好!");
    w->findChild<QPushButton*>("read_dbf")->click();
    w->close();
}

}  // namespace
}  // namespace durafin::app
