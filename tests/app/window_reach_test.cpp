// Every window within reach: the speed button into the fund management window, the money
// movements of a fund account on its page, F1 opening the page of the window (or page) it is
// pressed in, the contents linking every page, and what an empty book's first windows say.
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/demo_main_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/investment_type_page.h"
#include "app/fund/management_window.h"
#include "app/shell/help_window.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;

// This returns the header texts as std::strings, so they can be compared with a vector literal.
std::vector<std::string> titles(const QTableView* grid) {
    std::vector<std::string> out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out.push_back(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString());
    return out;
}

// The pages of the open help windows, sorted and joined by ","; "" when none is open.
// Every help window goes.
std::string opened_help_page() {
    QStringList pages;
    std::vector<QPointer<HelpWindow>> open;  // a help window may own another: both are listed
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(w)) {
            // Each help window is recorded by the file name of the page it shows.
            pages << help->source().fileName();
            EXPECT_FALSE(help->toPlainText().trimmed().isEmpty()) << pages.back().toStdString();
            open.emplace_back(help);
        }
    // A QPointer turns null if its window was already deleted along with the window owning it.
    // Deleting that null pointer then does nothing, so the order of deletion does not matter.
    for (const QPointer<HelpWindow>& help : open) delete help.data();
    // Sorting makes the result independent of the order of the top-level windows.
    pages.sort();
    return pages.join(",").toStdString();
}

class WindowReachTest : public DemoMainWindowTest {
protected:
    // Help windows left open by a test are deleted before the base class tears down.
    void TearDown() override {
        opened_help_page();
        DemoMainWindowTest::TearDown();
    }
    // The speed action opens the fund window and, from it, the management window, which is
    // returned.
    TForm_fundreport* management() {
        main->findChild<QAction*>("speed_fund")->trigger();
        return main->fund_window()->management_window();
    }
};

TEST_F(WindowReachTest, TheSpeedButtonOpensTheFundWindowThenItsManagementWindow) {
    QAction* speed = main->findChild<QAction*>("speed_fund");
    ASSERT_TRUE(speed->isEnabled());
    EXPECT_EQ(speed->toolTip(), "一步进入基金管理窗口");
    speed->trigger();
    Tform_fund* fund = main->fund_window();
    ASSERT_TRUE(fund->isVisible());
    EXPECT_EQ(fund->windowTitle(), "基金业绩计算窗口");
    TForm_fundreport* w = fund->management_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "基金管理窗口");
    EXPECT_EQ(w->pages()->currentIndex(), 0);
}

// The movements listed for each account add up to the money the accounts grid shows for it.
TEST_F(WindowReachTest, TheAccountPageListsTheSelectedAccountsMoneyMovements) {
    TForm_fundreport* w = management();
    // Page 3 is the report of the fund accounts.
    w->pages()->setCurrentIndex(3);
    ASSERT_EQ(w->pages()->tabText(3), "各资金帐户报告");
    auto* accounts = w->findChild<QTableView*>("accounts");
    auto* movements = w->findChild<QTableView*>("movements");
    // At least two accounts are needed, so that the movements grid is seen to change with the
    // selection.
    ASSERT_GT(accounts->model()->rowCount(), 1);
    int listed = 0;
    for (int a = 0; a < accounts->model()->rowCount(); ++a) {
        // Selecting an account row makes the movements grid list that account's movements.
        accounts->setCurrentIndex(accounts->model()->index(a, 0));
        const std::string qsdm = accounts->model()->index(a, 0).data().toString().toStdString();
        const std::string zjzh = accounts->model()->index(a, 1).data().toString().toStdString();
        SCOPED_TRACE(qsdm + "/" + zjzh);
        EXPECT_EQ(titles(movements), (std::vector<std::string>{"日期", "投资人", "投入金额", "价格", "注释"}));
        const int rows = movements->model()->rowCount();
        // The listing must hold exactly the stored movements whose QSDM and ZJZH both match the
        // selected account.
        EXPECT_EQ(rows,
                  main->session().db().count(tables::Fund2Row::def(), {"\"QSDM\" = ? AND \"ZJZH\" = ?", {qsdm, zjzh}}));
        double sum = 0;
        // Amounts are shown with thousands separators, which are removed before conversion. For
        // example, "1,234.50" becomes 1234.5.
        for (int r = 0; r < rows; ++r) sum += movements->model()->index(r, 2).data().toString().remove(',').toDouble();
        // The 0.5 margin allows for the rounding of the shown figures.
        EXPECT_NEAR(sum, accounts->model()->index(a, 2).data().toString().remove(',').toDouble(), 0.5);
        listed += rows;
    }
    EXPECT_GT(listed, 0);
    // the first movement of the last account, as the ledger holds it
    const std::vector<tables::Fund2Row> ledger = tables::load_rows<tables::Fund2Row>(
        main->session().db(), "primary",
        {"\"QSDM\" = ? AND \"ZJZH\" = ?",
         {accounts->model()->index(accounts->model()->rowCount() - 1, 0).data().toString().toStdString(),
          accounts->model()->index(accounts->model()->rowCount() - 1, 1).data().toString().toStdString()}});
    // After the loop the last account is still selected, so the movements grid shows that
    // account's rows.
    ASSERT_FALSE(ledger.empty());
    // The first listed row carries the date of the first ledger row in "primary" order, in ISO
    // form.
    EXPECT_EQ(movements->model()->index(0, 0).data().toString().toStdString(), ledger.front().dt.iso());
    const std::string first_name = movements->model()->index(0, 1).data().toString().toStdString();
    // Several movements can share the first date, so the listed name only has to match one of the
    // ledger rows on that date.
    EXPECT_TRUE(std::any_of(ledger.begin(), ledger.end(), [&](const tables::Fund2Row& r) {
        return r.dt == ledger.front().dt && r.name == first_name;
    })) << first_name;
}

TEST_F(WindowReachTest, F1OpensThePageOfTheWindowOrPageItIsPressedIn) {
    QTest::keyClick(main->findChild<QTableView*>("master"), Qt::Key_F1);
    EXPECT_EQ(opened_help_page(), "mainform.html");

    TForm_fundreport* w = management();
    // The fund window's own grid gives its own page, even while the management window is open.
    QTest::keyClick(main->fund_window()->grid(), Qt::Key_F1);
    EXPECT_EQ(opened_help_page(), "fund.html");
    const std::pair<int, const char*> pages[] = {
        {0, "fundreport.html"}, {1, "tich.html"}, {2, "investtype.html"}, {3, "accountreport.html"}};
    for (const auto& [page, topic] : pages) {
        w->pages()->setCurrentIndex(page);
        // F1 in each page's grid opens that page's topic. Each opened_help_page call closes the
        // help windows, so every check sees only the new one.
        QTest::keyClick(w->pages()->widget(page)->findChild<QTableView*>(), Qt::Key_F1);
        EXPECT_EQ(opened_help_page(), topic) << page;
    }

    main->findChild<QAction*>("settings")->trigger();
    TForm_set* settings = main->settings_window();
    // Page 4 of the settings window has its own page, bi.html.
    settings->pages()->setCurrentIndex(4);
    QTest::keyClick(settings->pages()->widget(4)->findChild<QTableView*>(), Qt::Key_F1);
    EXPECT_EQ(opened_help_page(), "bi.html");
    settings->close();

    // in a help page F1 leads to the contents
    main->findChild<QAction*>("help_mathproblem")->trigger();
    HelpWindow* help = main->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    QTest::keyClick(help, Qt::Key_F1);
    // The page opened from the menu is still open when F1 opens the contents, so both file names
    // are listed.
    EXPECT_EQ(opened_help_page(), "index.html,mathproblem.html");
}

TEST_F(WindowReachTest, TheInvestmentTypePageHasItsHelp) {
    TForm_fundreport* w = management();
    auto* types = w->findChild<TypePage*>();
    ASSERT_NE(types, nullptr);
    auto* help = types->findChild<QPushButton*>("type_help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "帮助");
    // The page's own help button opens the same topic that F1 opens there.
    help->click();
    EXPECT_EQ(opened_help_page(), "investtype.html");
}

TEST(HelpContents, TheContentsPageLinksEveryHelpPage) {
    const fs::path dir = tables::shipped_help_dir();
    std::ifstream in(dir / "index.html");
    std::stringstream text;
    text << in.rdbuf();
    int pages = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Only .html files other than the contents page count. Each must appear as an exact
        // href="name" link.
        if (e.path().extension() != ".html" || name == "index.html") continue;
        ++pages;
        EXPECT_NE(text.str().find("href=\"" + name + "\""), std::string::npos) << name;
    }
    // Requiring at least 27 pages keeps an empty or wrong help directory from passing with no
    // checks run.
    EXPECT_GE(pages, 27);
}

}  // namespace
}  // namespace durafin::app
