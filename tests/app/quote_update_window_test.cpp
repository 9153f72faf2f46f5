// The quote update window over the demo book, reading a real day file linked into a
// quote program's folder.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/demo_main_window.h"
#include "app/marketdata/quote_path_chooser.h"
#include "app/marketdata/quote_source_window.h"
#include "app/marketdata/quote_update_window.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;

// Skips when the day file fixture is missing. Otherwise it links that file into a sh/lday tree
// under the name of the held code 600036, so the reading gives that file's last close to 600036.
TEST_F(DemoMainWindowTest, QuoteUpdateWindowListsOrWritesTheLastCloses) {
    const fs::path real = fs::path(DURAFIN_REAL_FIXTURES) / "dayline" / "tradingmaster" / "sh600400.day";
    if (!fs::exists(real)) GTEST_SKIP() << real << " is missing";
    const fs::path q = dir.path() / "q" / "vipdoc" / "sh" / "lday";
    fs::create_directories(q);
    fs::create_symlink(real, q / "sh600036.day");
    // The source path is the folder root; the vipdoc/sh/lday part lies below it.
    main->session().quote_sources().set_path((dir.path() / "q").string());

    main->findChild<QPushButton*>("update_prices")->click();  // as F9
    auto* w = main->findChild<QuoteUpdateWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->height(), 480);
    w->findChild<QCheckBox*>("experiment")->setChecked(false);
    // Unticking the experiment box shrinks the window from 480 to 280; the update-only display
    // takes off another 165, leaving 115.
    EXPECT_EQ(w->height(), 280);
    w->set_display(marketdata::Display::UpdateOnly);
    EXPECT_EQ(w->height(), 280 - 165);

    w->set_display(marketdata::Display::ShowOnly);
    w->findChild<QPushButton*>("update_holdings")->click();
    // Show-only lists "code:price" without writing anything; the run in Both below writes the
    // price into the holding's PRICE2.
    ASSERT_EQ(w->list()->count(), 1);
    EXPECT_EQ(w->list()->item(0)->text(), "600036:5.99");

    w->set_display(marketdata::Display::Both);
    w->findChild<QPushButton*>("update_holdings")->click();
    tables::Record row =
        main->session().db().select(tables::table_def("tr2"), "No_PC", {"\"CODE\" = ?", {std::string("600036")}}).at(0);
    EXPECT_DOUBLE_EQ(row.number("PRICE2"), 5.99);

    // The dbf source updates only: the display choice is set and disabled.
    auto* sources = w->findChild<QComboBox*>("sources");
    // Choosing the dbf source forces the update-only display.
    sources->setCurrentIndex(sources->findText("dbf"));
    EXPECT_EQ(w->display(), marketdata::Display::UpdateOnly);
    prompter.expect_message("路径没设好!");
    w->findChild<QPushButton*>("read_dbf")->click();
    w->close();
}

// "改路径" opens the directory chooser; what `act` does in it runs once it is shown.
void change_path(QuoteUpdateWindow& w, const std::function<void(QuotePathChooser&)>& act) {
    // The timer, with w as its context, fires once the chooser's modal loop runs. If act leaves
    // the chooser open, it is cancelled so that the click below can return. The reference captures
    // remain valid because the click blocks until the chooser closes.
    QTimer::singleShot(0, &w, [&] {
        auto* chooser = w.findChild<QuotePathChooser*>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), "找行情文件路径");
        act(*chooser);
        if (chooser->isVisible()) chooser->findChild<QPushButton*>("cancel")->click();
    });
    w.findChild<QPushButton*>("change_path")->click();
}

TEST_F(DemoMainWindowTest, DirectoryChooserStoresTheChosenFolderAsThePath) {
    const fs::path chosen = dir.path() / "行情" / "vipdoc";
    const fs::path other = dir.path() / "other";
    // A folder named with 61 letters makes the full path longer than the 60-character limit.
    const fs::path too_long = dir.path() / std::string(61, 'a');
    for (const fs::path& p : {chosen, other, too_long}) fs::create_directories(p);
    main->findChild<QPushButton*>("update_prices")->click();
    auto* w = main->findChild<QuoteUpdateWindow*>();
    ASSERT_NE(w, nullptr);
    auto path = [&] { return main->session().quote_sources().current()->path; };
    // The current source starts with an empty path.
    ASSERT_EQ(path(), "");

    // 确定退出 stores the folder chosen in the tree and the window shows it.
    change_path(*w, [&](QuotePathChooser& c) {
        c.select(QString::fromStdString(chosen.string()));
        EXPECT_EQ(c.directory().toStdString(), chosen.string());
        c.findChild<QPushButton*>("store")->click();
        EXPECT_FALSE(c.isVisible());
    });
    // 确定退出 stores the folder in the current source, and the window's path label shows it.
    EXPECT_EQ(path(), chosen.string());
    EXPECT_EQ(w->findChild<QLabel*>("path")->text().toStdString(), chosen.string());

    // The chooser opens on the stored folder; 放弃退出 leaves the path as it was.
    change_path(*w, [&](QuotePathChooser& c) {
        // The chooser opens on the stored folder; choosing another one and cancelling must leave
        // the path unchanged.
        EXPECT_EQ(c.directory().toStdString(), chosen.string());
        c.select(QString::fromStdString(other.string()));
        c.findChild<QPushButton*>("cancel")->click();
    });
    EXPECT_EQ(path(), chosen.string());

    // A folder whose name does not fit the definitions is refused, not cut; the chooser
    // stays open for another choice. 帮助 shows how to choose.
    change_path(*w, [&](QuotePathChooser& c) {
        c.select(QString::fromStdString(too_long.string()));
        // The refusal message names the limit and the whole path; it is registered before the
        // click that raises it.
        prompter.expect_message("路径最多60个字符(汉字占两个): \"" + too_long.string() + "\"太长");
        c.findChild<QPushButton*>("store")->click();
        // After the refusal the chooser stays open, so help can be shown in it; change_path then
        // cancels it.
        EXPECT_TRUE(c.isVisible());
        prompter.expect_message("先通过小方框选文件夹，再双击大方框中文件夹图标选自文件夹或目录。");
        c.findChild<QPushButton*>("help")->click();
    });
    EXPECT_EQ(path(), chosen.string());
    w->close();
}

}  // namespace
}  // namespace durafin::app

namespace durafin::app {
namespace {

TEST_F(DemoMainWindowTest, DefinitionsWindowStoresWhatTheFormatTestFound) {
    const std::string real = std::string(DURAFIN_REAL_FIXTURES) + "/dayline/tradingmaster/sh600400.day";
    if (!std::filesystem::exists(real)) GTEST_SKIP() << real << " is missing";
    shell::Session& s = main->session();
    // LENGTH and TYPE are first set to other values, so the stored 32 and 2 can only come from the
    // format test.
    tables::Record tdx = s.db().select(tables::table_def("hq_path"), "", {"\"HQCODE\" = 'tdx'", {}}).at(0);
    const tables::Record before = tdx;
    tdx.set_text("LENGTH", "40");
    tdx.set_text("TYPE", "3");
    s.db().update_changed(tdx, before);
    QuoteSourceWindow w(s, main);
    EXPECT_EQ(w.windowTitle(), "行情软件文件路径和格式定义");
    // Prompts are matched in order. Each of these eight readings offered as the latest date is
    // answered No, and the next one is accepted.
    for (const char* n : {"600", "153600", "39321600", "1476395010", "597", "152833", "39125299", "1426142071"})
        prompter.expect_question(std::string(n) + "这是最近日期吗? 请仔细回答!", false);
    prompter.expect_question("20150116这是最近日期吗? 请仔细回答!", true);
    prompter.expect_message("记录长度是32");
    prompter.expect_question("   这是最近价格吗? 请仔细回答!", false);
    prompter.expect_question("0.599这是最近价格吗?", false);
    prompter.expect_question("5.99这是最近价格吗?", true);
    prompter.expect_message("价格数据类型是2, 和慧眼,建功相同");
    // test_format reads the real file, and the values it found are stored in the tdx definition.
    w.test_format(QString::fromStdString(real));
    const marketdata::QuoteSource chosen = *s.quote_sources().current();
    EXPECT_EQ(chosen.hqcode, "tdx");
    EXPECT_EQ(chosen.length, 32);
    EXPECT_EQ(chosen.type, "2");
}

}  // namespace
}  // namespace durafin::app
