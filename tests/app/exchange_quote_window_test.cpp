// The exchange quote file window over the demo book with the real 2010 quote files
// (linked into the installation under names of another case).
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/demo_main_window.h"
#include "app/marketdata/exchange_quote_window.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;

// Opens the quote window through the main window's action, so each test gets the window that the
// menu command builds.
class ExchangeQuoteWindowTest : public DemoMainWindowTest {
protected:
    ExchangeQuoteWindow* open() {
        main->findChild<QAction*>("exchange_quote_prices")->trigger();
        return main->findChild<ExchangeQuoteWindow*>();
    }
};

TEST_F(ExchangeQuoteWindowTest, ShowsTheLinksAndFilesAndUpdatesTheStockList) {
    // The real quote files come from a fixtures directory set at build time, and the test is
    // skipped rather than failed when it is absent.
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "exchange-dbf" / "mock-stock_2010-11";
    if (!fs::is_directory(real)) GTEST_SKIP() << real << " is missing";
    // Links, not copies, placed in the installation directory under names whose letter case
    // differs from the fixture files'.
    fs::create_symlink(real / "SHOW2003.DBF", dir.path() / "show2003.dbf");
    fs::create_symlink(real / "SJSHQ.DBF", dir.path() / "SJSHQ.dbf");
    ExchangeQuoteWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->links()->toPlainText().startsWith("http://www.sse.com.cn/dbf/SHOW2003.DBF"));
    EXPECT_EQ(w->findChild<QTableView*>("shanghai")->model()->rowCount(), 2351);
    EXPECT_EQ(w->findChild<QTableView*>("shenzhen")->model()->rowCount(), 1742);
    w->findChild<QPushButton*>("update")->click();
    // The progress text is compared with its trailing spaces, which the window keeps after the
    // update ends.
    EXPECT_EQ(w->progress(), "更新完毕        ");
    EXPECT_GT(w->findChild<QTableView*>("allstocks")->model()->rowCount(), 3000);
    // The update also reaches the session's stock list, so this price is read from the linked
    // quote files.
    EXPECT_DOUBLE_EQ(main->session().stocks().code_to_price("601168"), 17.33);
    w->close();
}

// With no files linked both grids are empty, and the update reports the first missing file by its
// full upper-case path.
TEST_F(ExchangeQuoteWindowTest, MissingFilesShowEmptyGridsAndTheUpdateNamesTheFile) {
    ExchangeQuoteWindow* w = open();
    EXPECT_EQ(w->findChild<QTableView*>("shanghai")->model()->rowCount(), 0);
    prompter.expect_message("dBASE文件 " + (dir.path() / "SHOW2003.DBF").string() + ": 文件不存在");
    w->findChild<QPushButton*>("update")->click();
    w->close();
}

}  // namespace
}  // namespace durafin::app
