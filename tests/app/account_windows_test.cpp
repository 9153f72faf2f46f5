// The windows of transfers, corporate actions, accounts, password, file copy and the margin
// calculator, driven through their controls on a real temporary installation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/fund/transfer_window.h"
#include "app/gui_prompter.h"
#include "app/ledger/corporate_action_window.h"
#include "app/reference/margin_window.h"
#include "app/shell/account_window.h"
#include "app/shell/copy_window.h"
#include "app/shell/login_window.h"
#include "app/shell/password_window.h"
#include "core/shell/accounts.h"
#include "core/tables/installation.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;

template <class W>
W* top_level() {
    // Returns the first visible top-level widget of type W, or null when there is none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// Delivers the pending deleteLater events, so windows that closed with deferred deletion are gone
// before the next check.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

template <class T = QPushButton>
T* child(QWidget* w, const char* name) {
    // Searches by object name at any depth. A missing control is recorded as a non-fatal failure,
    // and null is returned.
    T* found = w->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void pick(QComboBox* list, const QString& starting) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(starting)) {
            // Selects the first item whose text starts with the given prefix. activated is emitted
            // by hand because Qt emits it only for a user's choice, and the windows may react to
            // that signal.
            list->setCurrentIndex(i);
            emit list->activated(i);
            return;
        }
    ADD_FAILURE() << "no item " << starting.toStdString();
}

using LedgerWindowsTest = DemoMainWindowTest;

double market_value(TForm7& main, const std::string& zjzh) {
    // Scans the main window's master rows for the account. Returns -1 when the account is absent.
    const tables::QueryResult& m = main.holdings_view().master();
    for (size_t r = 0; r < m.rows.size(); ++r)
        if (m.text(r, "zjzh") == zjzh) return m.number(r, "市值");
    return -1;
}

TEST_F(LedgerWindowsTest, ATransferIsSeenInTheMainWindow) {
    // Grouping by account gives one master row per zjzh, which market_value reads.
    main->set_display_choice(shell::DisplayChoice::ByAccount);
    const double before = market_value(*main, "10086551");
    main->findChild<QAction*>("transfer")->trigger();
    TForm_move* move = main->transfer_window();
    ASSERT_TRUE(move && move->isVisible());
    EXPECT_EQ(move->windowTitle(), "资金转帐");
    EXPECT_EQ(child<QLineEdit>(move, "amount")->text(), "1000");
    pick(child<QComboBox>(move, "from"), "10086551");
    pick(child<QComboBox>(move, "to"), "32150089");
    prompter.expect_message("资金帐户10086551转出数额1000");
    // The credited amount differs from the 1000 debited, and the prompter script pins it exactly.
    prompter.expect_message("资金帐户32150089转入数额1098.9");
    prompter.expect_message("资金进出文件添加记录成功,按结算货币计算金额是1000");
    child(move, "transfer_ok")->click();
    // the cash row's value in the lists follows at the next recalculation
    run_command(prompter, [&] { main->session().holdings().up_calc(); });
    main->reopen();
    EXPECT_DOUBLE_EQ(market_value(*main, "10086551"), before - 1000);
    // the deposit group, and the window kept for the next time
    prompter.expect_message(fund::kNoInvestorCode);
    child(move, "deposit_ok")->click();
    child(move, "back")->click();
    main->findChild<QAction*>("speed_transfer")->trigger();
    // The window is kept after back, and the speed action reopens the same object.
    EXPECT_EQ(main->transfer_window(), move);
}

TEST_F(LedgerWindowsTest, AnActionAppliedInItsWindow) {
    {
        ledger::ActionRow a;
        a.dj_date = Date(2026, 12, 31), a.code = "600036", a.sph = "s", a.num = 10;
        tables::save_row(main->session().db(), a);
    }
    main->findChild<QAction*>("bonus")->trigger();
    auto* sp = top_level<TForm_sp>();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->windowTitle(), "送股，配股和派发红利处理");
    EXPECT_TRUE(child<QCheckBox>(sp, "move_cash")->isChecked());
    // The new action sorts after the demo's own, so it is the last row.
    const int last = sp->model().rowCount() - 1;  // after the demo's own actions
    ASSERT_EQ(sp->model().record(last).text("Dj_date"), "2026-12-31");
    sp->grid()->setCurrentIndex(sp->model().index(last, 0));
    double held = 0;
    // Sums the open 600036 rows (empty wth) dated on or before the registration date, the holding
    // the action applies to.
    for (const auto& r : tables::load_rows<tables::Tr2Row>(main->session().db(), "No_PC"))
        if (r.code == "600036" && r.wth.empty() && r.date1 <= Date(2026, 12, 31)) held += r.amt;
    ASSERT_GT(held, 0);
    // The registration date lies after the fixed clock's day, so applying asks first.
    prompter.expect_question(ledger::future_action_question(Date(2026, 12, 31)), true);  // registered after today
    prompter.expect_message("1个记录中有," + std::to_string(static_cast<long long>(held)) + "股；处理成功！");
    child(sp, "apply")->click();
    EXPECT_EQ(sp->model().record(last).text("Amt12"), std::to_string(static_cast<long long>(2 * held)) + "股");
    // A second apply on the same action applies nothing and shows kActionDone.
    prompter.expect_message(ledger::kActionDone);
    child(sp, "apply")->click();
    sp->close();
}

TEST_F(LedgerWindowsTest, TheCalculatorStoresIntoTheType) {
    auto* calc = open_margin_calculator(main->session(), "a", main);
    // The calculator stays on top of the other windows.
    EXPECT_TRUE(calc->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(child<QLineEdit>(calc, "ratio")->text(), "0.05");
    EXPECT_EQ(child<QLineEdit>(calc, "type")->text(), "A股a");
    child(calc, "calculate")->click();
    // Calculating with the initial values leaves the ratio at 0.05.
    EXPECT_EQ(child<QLineEdit>(calc, "ratio")->text(), "0.05");
    // 1800 / 10 = 180 a unit, and 180 / 1500 = 0.12; the ratio shows two decimals.
    child<QSpinBox>(calc, "per_lot")->setValue(1800);  // 180 a unit at 1500: 0.12, not 0.119
    child<QSpinBox>(calc, "price")->setValue(1500);
    child(calc, "calculate")->click();
    EXPECT_EQ(child<QLineEdit>(calc, "ratio")->text(), "0.12");
    child(calc, "store")->click();
    // Storing closes the calculator, so its deletion is flushed before the type is read back.
    flush_deletes();
    auto rows = main->session().db().select(tables::table_def("lx"), "", {"\"Lx\" = 'a'", {}});
    EXPECT_EQ(rows.front().number("Bzj_rate"), 0.12);
}

// The login window of the run, with the demo installation.
class ShellWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh installation with the demo account, and the login window shown.
        tables::create_installation(dir.path(), true);
        login = std::make_unique<TForm1>(dir.path(), prompter, clock);
        login->show();
    }
    void TearDown() override {
        // The login window goes first. Account and copy windows left open are top-level and
        // deleted by hand before the pending deletions are flushed.
        login.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TForm_zh*>(w) || qobject_cast<TForm_copy*>(w)) delete w;
        flush_deletes();
        // Every scripted message must have been shown.
        EXPECT_TRUE(prompter.all_used()) << "an expected message was not shown";
    }
    TForm7* enter(const QString& name, const QString& pw = "") {
        login->findChild<QComboBox*>("account")->setCurrentText(name);
        login->findChild<QLineEdit*>("password")->setText(pw);
        login->findChild<QPushButton*>("enter")->click();
        // Returns the main window the login opened, or null when the login failed.
        return login->main_window();
    }

    test::TempDir dir;
    ScriptedPrompter prompter;
    // A fixed time, so dates in questions and records are the same on every run.
    FixedClock clock{DateTime{Date(2026, 12, 12), 10, 0, 0}};
    std::unique_ptr<TForm1> login;
};

TEST_F(ShellWindowsTest, AnAccountAddedInItsWindowLogsIn) {
    TForm7* main = enter("我的帐户");
    ASSERT_NE(main, nullptr);
    main->findChild<QAction*>("manage_accounts")->trigger();
    auto* zh = top_level<TForm_zh>();
    ASSERT_NE(zh, nullptr);
    EXPECT_EQ(child<QLineEdit>(zh, "name")->text(), "张三");
    EXPECT_EQ(child<QLineEdit>(zh, "subdir")->text(), "zs");
    child<QLineEdit>(zh, "password")->setText("pw");
    prompter.expect_message(shell::kAccountAdded);
    child(zh, "add")->click();
    flush_deletes();
    // Adding an account closes the main window, so the session ends before the new login.
    EXPECT_EQ(login->main_window(), nullptr);  // the main window closed first
    EXPECT_GE(login->findChild<QComboBox*>("account")->findText("张三"), 0);
    EXPECT_GE(child<QComboBox>(zh, "accounts")->findText("张三  zs"), 0);
    TForm7* zs = enter("张三", "pw");
    ASSERT_NE(zs, nullptr);
    EXPECT_EQ(zs->session().data_dir(), dir.path() / "zs");
    // deleting asks first; No keeps the account and its files
    auto* accounts = child<QComboBox>(zh, "accounts");
    auto delete_zhang = [&](const char* password) {  // the list is filled afresh after each command
        accounts->setCurrentIndex(accounts->findText("张三  zs"));
        child<QLineEdit>(zh, "delete_password")->setText(password);
        child(zh, "delete")->click();
    };
    // A wrong password is reported before any question is asked.
    prompter.expect_message(shell::kNotTheAccountsPassword);  // its password first, then the question
    delete_zhang("");
    const std::string question = std::string(shell::kConfirmDeletePrefix) + "张三" + shell::kConfirmDeleteSuffix;
    prompter.expect_default_no_question(question, false);
    delete_zhang("pw");
    // Answering No leaves the account's files in place.
    EXPECT_TRUE(fs::exists(dir.path() / "zs" / tables::kAccountFile));
    prompter.expect_default_no_question(question, true);
    prompter.expect_message(shell::kAccountDeleted);
    delete_zhang("pw");
    // Answering Yes removes the whole account folder and its entry in the list.
    EXPECT_FALSE(fs::exists(dir.path() / "zs"));
    EXPECT_LT(accounts->findText("张三  zs"), 0);
    // closing the account window ends the program
    prompter.expect_message(shell::kAccountWindowClosing);
    // Closing the account window shows kAccountWindowClosing and then hides the login window too.
    zh->close();
    flush_deletes();
    EXPECT_FALSE(login->isVisible());
}

TEST_F(ShellWindowsTest, AChangedPasswordGoesBackToLogin) {
    TForm7* main = enter("示范帐户");
    ASSERT_NE(main, nullptr);
    main->findChild<QAction*>("change_password")->trigger();
    auto* kl = top_level<TForm_kl>();
    ASSERT_NE(kl, nullptr);
    child<QLineEdit>(kl, "new")->setText("x");
    child<QLineEdit>(kl, "again")->setText("y");
    prompter.expect_message(shell::kNewPasswordsDiffer);
    child(kl, "confirm")->click();
    // Mismatched entries clear the new password field.
    EXPECT_EQ(child<QLineEdit>(kl, "new")->text(), "");
    child<QLineEdit>(kl, "new")->setText("x");
    child<QLineEdit>(kl, "again")->setText("x");
    prompter.expect_message(shell::kPasswordChanged);
    child(kl, "confirm")->click();
    flush_deletes();
    // A changed password closes the main window and returns to the login window, where only the
    // new password is accepted.
    EXPECT_EQ(login->main_window(), nullptr);
    EXPECT_TRUE(login->isVisible());
    EXPECT_NE(enter("示范帐户", "x"), nullptr);
}

TEST_F(ShellWindowsTest, TheCopyWindowAsksBeforeClosingTheWindowsAndClosingItKeepsTheProgram) {
    TForm7* main = enter("示范帐户");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->findChild<QAction*>("copy_files")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    prompter.expect_default_no_question(shell::kCopyClosesWindows, false);  // No: nothing closes
    main->findChild<QAction*>("copy_files")->trigger();
    flush_deletes();
    // Answering No to kCopyClosesWindows keeps the session and its main window, and no copy window
    // opens.
    EXPECT_EQ(login->main_window(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(top_level<TForm_copy>(), nullptr);

    prompter.expect_default_no_question(shell::kCopyClosesWindows, true);
    main->findChild<QAction*>("speed_copy")->trigger();
    flush_deletes();
    EXPECT_EQ(login->main_window(), nullptr);
    auto* copy = top_level<TForm_copy>();
    ASSERT_NE(copy, nullptr);
    // Closing without copying returns to the login, and a new login works.
    child(copy, "close")->click();  // closed without a copy: back to the login window
    flush_deletes();
    EXPECT_EQ(top_level<TForm_copy>(), nullptr);
    EXPECT_TRUE(login->isVisible());
    EXPECT_NE(enter("示范帐户"), nullptr);
}

TEST_F(ShellWindowsTest, BackupAndRestoreInTheCopyWindow) {
    const fs::path folder = dir.path() / "floppy";
    auto copy_window = [&](bool restoring) {
        TForm7* main = enter("示范帐户");
        EXPECT_NE(main, nullptr);
        prompter.expect_default_no_question(shell::kCopyClosesWindows, true);
        main->findChild<QAction*>("copy_files")->trigger();
        flush_deletes();
        // The session ends before the copy window opens.
        EXPECT_EQ(login->main_window(), nullptr);  // no session while files are copied
        auto* copy = top_level<TForm_copy>();
        EXPECT_NE(copy, nullptr);
        EXPECT_EQ(copy->windowTitle(), "Form_copy 文件拷贝");
        // The shared checkbox is disabled in this installation.
        EXPECT_FALSE(child<QCheckBox>(copy, "shared")->isEnabled());
        child<QLineEdit>(copy, "folder")->setText(QString::fromStdString(folder.string()));
        if (restoring) child<QRadioButton>(copy, "from_backup")->click();
        return copy;
    };
    TForm_copy* backup = copy_window(false);
    prompter.expect_message(shell::kCopyDone);
    child(backup, "copy")->click();
    flush_deletes();
    EXPECT_EQ(top_level<TForm_copy>(), nullptr);
    // A finished copy closes its window and returns to the login window.
    EXPECT_TRUE(login->isVisible());  // the program goes on
    ASSERT_TRUE(fs::exists(folder / "demo" / tables::kAccountFile));
    {
        // Empties the holdings table through a separate connection. The braces close that
        // connection before the copy window restores the files.
        auto db = tables::Database::open(dir.path());
        db->attach_account(dir.path() / "demo");
        db->empty(tables::Tr2Row::def());
    }
    TForm_copy* restore = copy_window(true);
    // Restoring asks first, naming the account it overwrites.
    prompter.expect_question(shell::restore_question("示范帐户"), true);
    prompter.expect_message(shell::kCopyDone);
    child(restore, "copy")->click();
    flush_deletes();
    TForm7* main = enter("示范帐户");
    ASSERT_NE(main, nullptr);
    // The restored account has its holdings rows again.
    EXPECT_FALSE(tables::load_rows<tables::Tr2Row>(main->session().db()).empty());
}

}  // namespace
}  // namespace durafin::app
