// The login window and the main window it opens, driven through their controls on a real
// temporary installation.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/help_window.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "core/shell/passwords.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"
#include "support/temp_dir.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;
using tables::AccountRow;

// A new installation whose two accounts are both flagged `Now` (the flag is to be mended by
// the next choice), with a password on "我的帐户"; only "我的帐户" holds a position, so a test
// can tell which account's tables are open.
void make_installation(const fs::path& dir) {
    tables::create_installation(dir, false);
    auto db = tables::Database::open(dir);
    // Every account record is flagged `now` and saved, so the login window starts with two flagged
    // records. It must offer the first one, and a later choice must leave exactly one flag.
    for (AccountRow& a : tables::load_rows<AccountRow>(*db, tables::kNaturalOrder)) {
        // Only the owner account gets a password hash. The tests log into the demo account with an
        // empty password.
        if (a.user_name == tables::kOwnerAccount) a.user_password = shell::hash_password("abc");
        a.now = true;
        tables::save_row(*db, a);
    }
    // Attaching the owner's subdirectory makes the Tr2Row below land in the owner's book, which is
    // how rows_of_account can later read 1 for it and 0 for the demo account.
    db->attach_account(dir / tables::kOwnerSubdir);
    tables::Tr2Row position;
    // The comma operator chains the four field assignments into one statement.
    position.qsdm = "01", position.zjzh = "8001", position.code = "600000", position.amt = 100;
    tables::save_row(*db, position);
}

// Opens a separate Database on the directory, so the test reads what the login window actually
// saved to disk rather than anything the window's own handle holds.
std::vector<AccountRow> stored_accounts(const fs::path& dir) {
    auto db = tables::Database::open(dir);
    return tables::load_rows<AccountRow>(*db, tables::kNaturalOrder);
}

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override { make_installation(dir.path()); }
    void TearDown() override {
        // The login window is destroyed first, so the main window it owns is gone before deferred
        // deletes are flushed and before the prompter is checked.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Help windows are deleted one by one. qobject_cast yields null for every other top-level
        // widget, and deleting null does nothing.
        for (QWidget* w : QApplication::topLevelWidgets()) delete qobject_cast<HelpWindow*>(w);
        // Every message queued with expect_message must have been shown by the end of the test, so
        // an expectation that was never met fails here.
        EXPECT_TRUE(prompter.all_used()) << "an expected message was not shown";
    }

    TForm1& open() {
        // The new window is built before the old one held in `form` is destroyed, so a test that
        // needs a clean restart resets `form` before calling open again.
        form = std::make_unique<TForm1>(dir.path(), prompter, clock);
        form->show();
        return *form;
    }
    QComboBox* account() { return form->findChild<QComboBox*>("account"); }
    QLineEdit* password() { return form->findChild<QLineEdit*>("password"); }
    QPushButton* button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(name); }

    // Picks an account in the drop-down, as the user closing it on a name does.
    void pick(const QString& name) {
        int index = account()->findText(name);
        // findText gives -1 for a name not in the list. The fatal assertion then ends only this
        // helper, so the caller must not rely on the pick having happened.
        ASSERT_GE(index, 0) << name.toStdString();
        account()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice.
        // Emitting it here runs the window's choice handling: saving the `now` flag, clearing the
        // password and focusing the password field.
        emit account()->activated(index);
    }
    TForm7* enter(const QString& name, const QString& pw) {
        // Only the text is set here and activated is not emitted, so entering never touches the
        // stored `now` flags. The result is null when the login is refused.
        account()->setCurrentText(name);
        password()->setText(pw);
        button(form.get(), "enter")->click();
        return form->main_window();
    }
    static int rows_of_account(TForm7& main) {
        // Counts the positions in whichever account's tables the session opened: 1 for the owner,
        // 0 for the demo account.
        return static_cast<int>(tables::load_rows<tables::Tr2Row>(main.session().db()).size());
    }
    // Logout and close delete the main window through deferred deletion, so the tests flush
    // deferred deletes before checking that a QPointer has gone null.
    static void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::TempDir dir;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{Date(2024, 3, 15), 10, 0, 0}};
    std::unique_ptr<TForm1> form;
};

TEST_F(LoginWindowTest, OffersTheFlaggedAccountAndMasksThePassword) {
    open();
    ASSERT_EQ(account()->count(), 2);
    EXPECT_EQ(account()->itemText(0), "我的帐户");
    EXPECT_EQ(account()->itemText(1), "示范帐户");
    EXPECT_EQ(account()->maxVisibleItems(), 2);
    EXPECT_EQ(account()->currentText(), "我的帐户");  // the first flagged record
    EXPECT_EQ(form->windowTitle(), "Durafin登录窗口");
    password()->setText("abc");
    // The password echo shows one '#' per character, so the three characters of "abc" read "###".
    EXPECT_EQ(password()->displayText(), "###");
}

TEST_F(LoginWindowTest, WrongNameOrPasswordShowsTheSameMessageAndStaysOnLogin) {
    open();
    // Five attempts: a wrong password, an empty password, the owner's password on the demo
    // account, an unknown name, and nothing at all. Each must give the same message exactly once.
    const std::pair<QString, QString> attempts[] = {
        {"我的帐户", "abd"}, {"我的帐户", ""}, {"示范帐户", "abc"}, {"无此帐户", "abc"}, {"", ""}};
    for (const auto& [name, pw] : attempts) {
        prompter.expect_message(shell::kWrongPassword);
        EXPECT_EQ(enter(name, pw), nullptr) << name.toStdString() << "/" << pw.toStdString();
        EXPECT_TRUE(form->isVisible());
        // A refused login must not leave any account's tables attached to the login database.
        EXPECT_FALSE(form->login()->database().has_account());
    }
}

TEST_F(LoginWindowTest, LoginLogoutAndLoginToAnotherAccount) {
    open();
    TForm7* main = enter("我的帐户", "abc");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(form->isVisible());  // under the main window, its fields idle
    EXPECT_FALSE(password()->isEnabled());
    EXPECT_EQ(main->windowTitle(), "资产管理主窗口，管理帐户名：我的帐户");
    EXPECT_EQ(main->session().data_dir(), dir.path() / tables::kOwnerSubdir);
    EXPECT_EQ(rows_of_account(*main), 1);

    // The QPointer turns null once logout's deferred delete has actually destroyed the first main
    // window.
    QPointer<TForm7> first = main;
    button(main, "logout")->click();
    flush_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(form->main_window(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(password()->isEnabled());
    // After logout the password field is enabled again and cleared, ready for the next login.
    EXPECT_TRUE(password()->text().isEmpty());
    EXPECT_FALSE(form->login()->database().has_account());

    // The demo account is picked through the drop-down before entering, so its choice handling
    // runs exactly as a user's would.
    pick("示范帐户");
    main = enter("示范帐户", "");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), "资产管理主窗口，管理帐户名：示范帐户");
    EXPECT_EQ(main->session().data_dir(), dir.path() / tables::kDemoSubdir);
    // The login's database now points at the demo subdirectory, not at the owner's tables opened
    // before.
    EXPECT_EQ(form->login()->database().account_dir(), dir.path() / tables::kDemoSubdir);
    EXPECT_EQ(rows_of_account(*main), 0);  // the first account's position is not visible
}

TEST_F(LoginWindowTest, ClosingTheMainWindowLogsOut) {
    open();
    TForm7* main = enter("我的帐户", "abc");
    ASSERT_NE(main, nullptr);
    main->close();
    flush_deletes();
    EXPECT_EQ(form->main_window(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->login()->database().has_account());
}

TEST_F(LoginWindowTest, QuitFromTheMainWindowClosesTheLoginWindow) {
    open();
    // The spy is attached before the login, so it records the closed signal whichever window ends
    // up sending it.
    QSignalSpy ended(form.get(), &TForm1::closed);
    TForm7* main = enter("我的帐户", "abc");
    ASSERT_NE(main, nullptr);
    QAction* quit = main->findChild<QAction*>("quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "退出系统");
    quit->trigger();
    flush_deletes();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->main_window(), nullptr);
    EXPECT_FALSE(form->login()->database().has_account());
}

TEST_F(LoginWindowTest, GiveUpEndsTheProgram) {
    open();
    QSignalSpy ended(form.get(), &TForm1::closed);
    button(form.get(), "give_up")->click();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

// The owner account is chosen twice, so repeating a choice must still leave a single flag. Each
// pick must clear the typed password and move the focus to the password field.
TEST_F(LoginWindowTest, ChoosingAnAccountLeavesExactlyOneNowFlag) {
    open();
    const char* choices[] = {"我的帐户", "我的帐户", "示范帐户"};
    for (const char* choice : choices) {
        password()->setText("typed");
        pick(choice);
        EXPECT_EQ(account()->currentText(), choice);
        EXPECT_TRUE(password()->text().isEmpty());
        EXPECT_EQ(form->focusWidget(), password());
        std::vector<std::string> flagged;
        for (const AccountRow& a : stored_accounts(dir.path()))
            if (a.now) flagged.push_back(a.user_name);
        EXPECT_EQ(flagged, std::vector<std::string>{choice});
    }
    // Resetting first means the reopened window reads the stored flags written by the last pick.
    form.reset();
    open();
    EXPECT_EQ(account()->currentText(), "示范帐户");  // the next start offers the last choice
}

// There is no fixture here: the empty temporary directory has no installation, so the message is
// queued before construction, and all_used right after the constructor proves the message was
// shown while the window was being built.
TEST(LoginWindowWithoutAccountList, ShowsTheMessageAndOffersOnlyGiveUpAndHelp) {
    test::TempDir elsewhere;
    ScriptedPrompter prompter;
    prompter.expect_message(shell::kMissingAccountList);
    FixedClock clock{DateTime{Date(2024, 3, 15), 10, 0, 0}};
    TForm1 form(elsewhere.path(), prompter, clock);
    EXPECT_TRUE(prompter.all_used());
    EXPECT_EQ(form.login(), nullptr);
    EXPECT_EQ(form.findChild<QComboBox*>("account")->count(), 0);
    for (const char* name : {"account", "password", "enter"})
        EXPECT_FALSE(form.findChild<QWidget*>(name)->isEnabled()) << name;
    for (const char* name : {"give_up", "help"}) EXPECT_TRUE(form.findChild<QWidget*>(name)->isEnabled()) << name;
    form.log_in();  // even when reached another way, nothing happens without an account list
    EXPECT_EQ(form.main_window(), nullptr);
}

HelpWindow* open_help_window() {
    // Skips hidden help windows and returns the first visible one, or null if none is open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) return help;
    return nullptr;
}

TEST_F(LoginWindowTest, HelpOpensTheTopicOfEachWindow) {
    open();
    button(form.get(), "help")->click();
    HelpWindow* help = open_help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->source().path().endsWith("/login.html"));
    EXPECT_TRUE(help->toPlainText().contains("口令"));
    // Deleted here so the next lookup can only find the help window opened from the main window.
    // That second window is left for TearDown.
    delete help;

    TForm7* main = enter("我的帐户", "abc");
    ASSERT_NE(main, nullptr);
    button(main, "help")->click();
    help = open_help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->source().path().endsWith("/mainform.html"));
    EXPECT_TRUE(help->toPlainText().contains("明细"));
}

TEST_F(LoginWindowTest, HelpFolderWithoutTheTopicShowsTheDownloadMessage) {
    // The help folder exists but holds no topic page, so the help button shows the download
    // message instead of opening a window.
    fs::create_directory(dir.path() / "help");
    open();
    prompter.expect_message("缺少durafin.hlp文件，可在https://durafin.example.org下载最新版本");
    button(form.get(), "help")->click();
    EXPECT_EQ(open_help_window(), nullptr);
}

}  // namespace
}  // namespace durafin::app
