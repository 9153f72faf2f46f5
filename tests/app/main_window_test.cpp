// The main window on a demo installation: its holdings lists in the three display choices,
// its commands and their shortcuts, and the windows of the account that it owns.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/models/query_model.h"
#include "app/reference/stock_code_window.h"
#include "app/shell/help_window.h"
#include "app/shell/main_window.h"
#include "core/reference/fund_accounts.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;
using shell::DisplayChoice;

class MainWindowTest : public ::testing::Test {
protected:
    // Passing true builds the installation with the demo book, which open logs into by default
    // with an empty password.
    void SetUp() override { tables::create_installation(dir.path(), true); }
    void TearDown() override {
        // `main` is a QPointer, so it is null when a test has already logged out and the window
        // deleted itself.
        if (main) main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets()) delete qobject_cast<HelpWindow*>(w);
        EXPECT_TRUE(prompter.all_used()) << "an expected message was not shown";
    }

    TForm7& open(const char* account = tables::kDemoAccount) {
        // The Login stays in the fixture while the main window is created with new. Logout and
        // close delete the window through deferred deletion, which the QPointer tracks.
        login = std::make_unique<shell::Login>(dir.path(), prompter, clock);
        main = new TForm7(login->log_in(account, ""));
        main->show();
        return *main;
    }

    QTableView* grid(const char* name) { return main->findChild<QTableView*>(name); }
    QAction* action(const char* name) { return main->findChild<QAction*>(name); }
    QPushButton* button(const char* name) { return main->findChild<QPushButton*>(name); }
    // The radio buttons are taken in child order: 0 lists by code, 1 by account and 2 shows
    // pending orders, as the tests confirm through holdings_view().choice().
    QRadioButton* choice_button(int i) { return main->findChildren<QRadioButton*>().at(i); }

    static std::vector<std::string> column(QTableView* grid, const char* title) {
        QAbstractItemModel* m = grid->model();
        int c = 0;
        while (c < m->columnCount() && m->headerData(c, Qt::Horizontal).toString() != title) ++c;
        std::vector<std::string> values;
        // An unknown title yields an empty vector, so a misspelt title shows up as a failed
        // comparison rather than a crash.
        if (c == m->columnCount()) return values;
        for (int r = 0; r < m->rowCount(); ++r) values.push_back(m->index(r, c).data().toString().toStdString());
        return values;
    }
    static std::vector<std::string> titles(QTableView* grid) {
        std::vector<std::string> out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out.push_back(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        return out;
    }
    // Moves the upper grid to the row whose first two columns hold these values.
    void move_master_to(const std::string& first, const std::string& second = "") {
        QAbstractItemModel* m = grid("master")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString().toStdString() != first) continue;
            // An empty `second` accepts any second column. The first matching row from the top is
            // chosen.
            if (!second.empty() && m->index(r, 1).data().toString().toStdString() != second) continue;
            grid("master")->setCurrentIndex(m->index(r, 0));
            return;
        }
        // FAIL records the failure and returns from this helper only.
        FAIL() << "no master row " << first << " " << second;
    }

    test::TempDir dir;
    ScriptedPrompter prompter;
    // The fixed clock keeps every date-dependent listing the same on every run.
    FixedClock clock{DateTime{Date(2026, 12, 12), 10, 0, 0}};
    std::unique_ptr<shell::Login> login;
    QPointer<TForm7> main;
};

TEST_F(MainWindowTest, ListsTheHoldingsByCodeAndTheLowerListFollowsTheUpper) {
    open();
    EXPECT_EQ(main->windowTitle(), "资产管理主窗口，管理帐户名：示范帐户");
    EXPECT_EQ(main->size(), QSize(800, 600));
    EXPECT_TRUE(choice_button(0)->isChecked());
    EXPECT_EQ(titles(grid("master")),
              (std::vector<std::string>{"代码", "名称", "数量", "成本价", "当前价", "成本", "市值", "比例"}));
    // Closed positions (600887, IF2509) are not listed; the pending order's 601318 is.
    EXPECT_EQ(column(grid("master"), "代码"),
              (std::vector<std::string>{"000333", "000858", "019740", "200869", "300750", "510300", "600036", "600519",
                                        "601318", "IF2612", "xj", "zzc", "zzz"}));
    // On opening, the lower list follows the first upper row, 000333.
    EXPECT_EQ(column(grid("detail"), "代码"), std::vector<std::string>{"000333"});

    // Money with two decimals; the cost price and current price columns are left-aligned.
    move_master_to("600036");
    int row = grid("master")->currentIndex().row();
    EXPECT_EQ(column(grid("master"), "成本")[static_cast<size_t>(row)], "105,855.88");
    QAbstractItemModel* m = grid("master")->model();
    // Column 3 is 成本价 and column 6 is 市值: the price is left-aligned while the money is
    // right-aligned.
    EXPECT_TRUE(m->index(row, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    EXPECT_TRUE(m->index(row, 6).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Each move gives a code, its number of lower rows and the 委托号 values of those rows. Both
    // sides are sorted because the lower list's row order is not checked; for xj one of the five
    // rows carries the mark.
    const std::tuple<const char*, size_t, std::vector<std::string>> moves[] = {
        {"600036", 1, {""}},
        {"601318", 1, {"26121109311"}},  // the closed lots of 601318 are never in the detail
        {"xj", 5, {"", "", "", "26121109311", ""}},
    };
    for (const auto& [code, rows, marks] : moves) {
        move_master_to(code);
        std::vector<std::string> codes = column(grid("detail"), "代码");
        EXPECT_EQ(codes, std::vector<std::string>(rows, code)) << code;
        std::vector<std::string> got = column(grid("detail"), "委托号");
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = marks;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << code;
    }
}

TEST_F(MainWindowTest, ATitleClickSortsTheListedRowsUntilTheNextRefresh) {
    open();
    QHeaderView* header = grid("master")->horizontalHeader();
    const std::vector<std::string> listed = column(grid("master"), "代码");
    // Clicks 5 pixels inside the section, through the header's viewport, so the header's own
    // click-to-sort runs as it would for a user.
    auto click_title = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click_title(1);  // 名称
    std::vector<std::string> names = column(grid("master"), "名称");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Sorting by 名称 must change the code order, otherwise the test would prove nothing.
    EXPECT_NE(column(grid("master"), "代码"), listed);
    // the lower list follows the row chosen in the sorted view
    move_master_to("600036");
    EXPECT_EQ(column(grid("detail"), "代码"), std::vector<std::string>{"600036"});
    click_title(6);  // 市值, twice: descending
    click_title(6);
    move_master_to("IF2612");
    EXPECT_EQ(column(grid("detail"), "代码"), std::vector<std::string>{"IF2612"});
    main->set_display_choice(DisplayChoice::ByCode);  // a refresh lists in the listed order again
    EXPECT_EQ(column(grid("master"), "代码"), listed);
    // -1 means no sort indicator is shown once the refresh has relisted the rows.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

TEST_F(MainWindowTest, ByAccountThenPendingOrdersWhereTheLowerListStandsAlone) {
    open();
    choice_button(1)->click();
    EXPECT_EQ(main->holdings_view().choice(), DisplayChoice::ByAccount);
    // zszq appears twice below because it has two fund accounts, so move_master_to needs the
    // account number to choose one.
    EXPECT_EQ(titles(grid("master")), (std::vector<std::string>{"券商代码", "资金账号", "市值"}));
    EXPECT_EQ(column(grid("master"), "券商代码"),
              (std::vector<std::string>{"gtja", "yaqh", "zszq", "zszq", "zzc", "zzz"}));
    move_master_to("zszq", "32150088");
    // The lower list titles the account column 资金帐号 while the upper uses 资金账号, so column() must be
    // given each exact text.
    EXPECT_EQ(column(grid("detail"), "资金帐号"), std::vector<std::string>(6, "32150088"));
    EXPECT_EQ(column(grid("detail"), "券商代码"), std::vector<std::string>(6, "zszq"));

    choice_button(2)->click();
    EXPECT_EQ(titles(grid("master")), (std::vector<std::string>{"券商代码", "资金账号", "市值"}));
    for (const char* account : {"10086551", "80012345"}) {
        // Each account is reached through its own broker code in the first column.
        move_master_to(account == std::string("10086551") ? "gtja" : "yaqh", account);
        EXPECT_EQ(column(grid("detail"), "委托号"), std::vector<std::string>{"26121109311"}) << account;
        EXPECT_EQ(column(grid("detail"), "代码"), std::vector<std::string>{"601318"}) << account;
    }

    // The request is built from the pending order at the current row. It carries the confirm flag
    // and the order's code, broker, amount and price.
    std::optional<shell::OrderRequest> request = main->order_request_for_current_row();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->confirm);
    EXPECT_EQ(request->code, "601318");
    EXPECT_EQ(request->qsdm, "zszq");
    EXPECT_DOUBLE_EQ(request->amt, 2000);
    EXPECT_DOUBLE_EQ(request->price, 52.8);

    choice_button(0)->click();  // back by code: the titles of the choice again
    EXPECT_EQ(titles(grid("master"))[0], "代码");
}

TEST_F(MainWindowTest, AnEmptyPendingListFallsBackToListingByCode) {
    // In the demo installation the owner account has no holdings. Even so, account management
    // stays enabled there.
    open(tables::kOwnerAccount);  // an empty book
    EXPECT_TRUE(action("manage_accounts")->isEnabled());
    choice_button(2)->click();
    EXPECT_EQ(grid("detail")->model()->rowCount(), 0);
    // The message is queued after the click, so it must come from asking for the order request,
    // not from switching to pending orders.
    prompter.expect_message(reference::kNoFundAccountYet);  // rather than "明细表是空的…"
    EXPECT_FALSE(main->order_request_for_current_row());
    // Finding no pending order switches the display back to listing by code, both on screen and in
    // holdings_view.
    EXPECT_TRUE(choice_button(0)->isChecked());
    EXPECT_EQ(main->holdings_view().choice(), DisplayChoice::ByCode);
}

// A fresh installation without the demo: the owner's empty book.
TEST_F(MainWindowTest, AnEmptyBooksFirstWindowsSayToCreateAFundAccountFirst) {
    test::TempDir fresh;
    tables::create_installation(fresh.path(), false);
    login = std::make_unique<shell::Login>(fresh.path(), prompter, clock);
    // Pins the exact wording of the shared message that both the order and fund buttons must show.
    EXPECT_EQ(std::string(reference::kNoFundAccountYet),
              "还没有资金帐户，请先在持仓编辑窗口按“新建资金帐户”建立一个资金帐户。");
    main = new TForm7(login->log_in(tables::kOwnerAccount, ""));
    main->show();
    prompter.expect_message(reference::kNoFundAccountYet);
    main->findChild<QPushButton*>("order")->click();
    prompter.expect_message(reference::kNoFundAccountYet);
    main->findChild<QPushButton*>("fund")->click();
    // seen() holds every message shown so far. None of them may be the total-is-zero or
    // empty-detail text.
    for (const std::string& text : prompter.seen()) {
        EXPECT_EQ(text.find("总资金是0"), std::string::npos) << text;
        EXPECT_EQ(text.find("明细表是空的"), std::string::npos) << text;
    }
    main->close();  // the session ends before its installation goes
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowsAreDisabledAndTheOthersWork) {
    open();
    // no context menu names an internal object or hides the speed buttons
    std::unique_ptr<QMenu> menu(main->createPopupMenu());
    if (menu) {
        for (QAction* a : menu->actions()) EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    }
    // These actions must be enabled. The ten buttons checked next must be enabled as well.
    for (const char* name : {"speed_fund", "speed_copy", "speed_transfer", "change_password", "manage_accounts",
                             "copy_files", "order_program_settings", "transfer", "bonus", "speed_settings", "settings",
                             "read_quote_prices", "exchange_quote_prices"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char* name : {"logout", "help", "edit_holdings", "order", "fund", "performance", "update_prices",
                             "statistics", "optimise", "order_program"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    // Captions, hints and keys as the user sees them.
    const std::tuple<const char*, const char*, const char*> entries[] = {
        {"speed_update_prices", "更新价格，和F8相同", ""},
        {"speed_settings", "设置证券类型和代码等，和F5相同", ""},
        {"speed_copy", "拷贝文件，和Ctrl+Shift+C相同", ""},
        {"speed_explain", "按钮说明", ""},
        {"speed_fund", "一步进入基金管理窗口", ""},
        {"speed_transfer", "管理帐户中各资金帐户之间转帐, 及投资人资金出入帐", ""},
        {"change_password", "改口令", "Ctrl+S"},
        {"manage_accounts", "添加删除管理帐户", "Ctrl+A"},
        {"copy_files", "拷贝文件", "Ctrl+Shift+C"},
        {"edit_report", "用写字板编辑业绩报告", "Ctrl+E"},
        {"quit", "退出系统", "Ctrl+Q"},
        {"settings", "设置证券类型和代码等", "F5"},
        {"order_program_settings", "设置链接程序名和路径", "F6"},
        {"read_quote_prices", "读行情软件收市价", "F9"},
        {"exchange_quote_prices", "根据交易所行情文件更新价格", "F7"},
        {"transfer", "资金转帐", ""},  // F9 runs the first entry with that key
        {"bonus", "分红配股处理", "F11"},
        {"help_contents", "帮助系统目录", ""},  // F1 opens the page of the window it is pressed in
    };
    for (const auto& [name, caption, key] : entries) {
        EXPECT_EQ(action(name)->text(), caption) << name;
        // An empty key string must match an empty QKeySequence, meaning the entry has no shortcut.
        EXPECT_EQ(action(name)->shortcut(), QKeySequence(key)) << name;
    }
    EXPECT_EQ(action("speed_transfer")->toolTip(), "管理帐户中各资金帐户之间转帐, 及投资人资金出入帐");

    prompter.expect_message(
        "本软件研制者不喜欢过多重复的按钮和菜单选项; 右边两排大按钮所示操作不在菜单中重复列入；"
        "本行快捷键重复的也只是菜单中常用选项。");
    action("speed_explain")->trigger();
    // The demo account may not manage accounts, so the command only shows this refusal.
    prompter.expect_message("只有进入'我的帐户'才有权限添加和删除管理帐户.");
    action("manage_accounts")->trigger();
}

TEST_F(MainWindowTest, HelpEntriesOpenTheirTopics) {
    open();
    const std::pair<const char*, const char*> topics[] = {{"help_contents", "/index.html"},
                                                          {"help_mathproblem", "/mathproblem.html"},
                                                          {"help_novel", "/novel.html"},
                                                          {"help_ask", "/ask.html"}};
    for (const auto& [name, page] : topics) {
        action(name)->trigger();
        // Help windows opened from the main window are its children, so findChild finds them. Each
        // one is deleted so the next lookup finds the next topic's window.
        HelpWindow* help = main->findChild<HelpWindow*>();
        ASSERT_NE(help, nullptr) << name;
        EXPECT_TRUE(help->source().path().endsWith(page)) << name;
        EXPECT_FALSE(help->toPlainText().trimmed().isEmpty()) << name;
        delete help;
    }
}

// Runs with DURAFIN_EDITOR set to `editor`, restoring the variable afterwards.
class EditorSetting {
public:
    // Records whether the variable was set and its old value before overwriting it.
    explicit EditorSetting(const char* editor)
        : had_(qEnvironmentVariableIsSet("DURAFIN_EDITOR")), old_(qgetenv("DURAFIN_EDITOR")) {
        qputenv("DURAFIN_EDITOR", editor);
    }
    ~EditorSetting() {
        // Restores the old value, or unsets the variable if it was not set before, so later tests
        // see the environment unchanged.
        if (had_) qputenv("DURAFIN_EDITOR", old_);
        else qunsetenv("DURAFIN_EDITOR");
    }

private:
    bool had_;
    QByteArray old_;
};

TEST_F(MainWindowTest, ReportEditingStartsTheEditorOnTheAccountsReportFile) {
    open();
    const char* note =
        "本操作将调用写字板编辑报告文件，编好后需用选择报告内容，用剪贴放如入剪贴板，退出后用粘贴放入本窗口。";
    {
        // The setting carries an argument, yet the error names only the program,
        // durafin-no-such-editor.
        EditorSetting missing("durafin-no-such-editor --new-window");
        prompter.expect_message(note);
        prompter.expect_message("找不到编辑程序durafin-no-such-editor, 请设置DURAFIN_EDITOR后再做此操作。");
        action("edit_report")->trigger();
    }
    // The report file exists after the failed attempt, so it is created before the editor is
    // looked for.
    fs::path report = main->session().data_dir() / "report" / "report.txt";
    EXPECT_TRUE(fs::is_regular_file(report));
    {
        // "true" is a program that starts and exits at once, so only the note is shown and no
        // error follows.
        EditorSetting present("true");
        prompter.expect_message(note);
        action("edit_report")->trigger();
    }
}

TEST_F(MainWindowTest, StockCodeWindowLivesHiddenUntilLogout) {
    open();
    // The stock code window is created with the main window but stays hidden until shown.
    QPointer<TForm_gpdm> stocks = main->stock_code_window();
    ASSERT_FALSE(stocks.isNull());
    EXPECT_FALSE(stocks->isVisible());
    stocks->show();
    EXPECT_GT(stocks->model().rowCount(), 0);
    button("logout")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    // After logout, the deferred deletes destroy the stock code window together with the main
    // window.
    EXPECT_TRUE(stocks.isNull());
}

}  // namespace
}  // namespace durafin::app
