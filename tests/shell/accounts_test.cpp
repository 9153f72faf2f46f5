// Adding and deleting managed accounts and changing the password: the files made and
// removed, the account list, and every refusal leaving both as they were.
#include <gtest/gtest.h>

#include <fstream>

#include "core/shell/accounts.h"
#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::shell {
namespace {

namespace fs = std::filesystem;

// Each test works in its own copy of one installation, built once per suite with
// create_installation(…, false). No test's adds or deletes ever reach another test. rows() and
// owner() read through login, so each test calls open() before using them.
class AccountsTest : public ::testing::Test {
protected:
    // The source installation lives for the whole suite under its own TempDir, and
    // TearDownTestSuite deletes it. SetUp only copies from it.
    static void SetUpTestSuite() {
        installed = new test::TempDir;
        tables::create_installation(installed->path() / "inst", false);
    }
    static void TearDownTestSuite() { delete installed; }
    // The copy goes to dir, which lies inside t, so each test's installation is removed together
    // with t.
    void SetUp() override { fs::copy(installed->path() / "inst", dir, fs::copy_options::recursive); }

    // This dereferences login and needs a prior open(). It returns every row of the account table
    // as the open database now holds it.
    std::vector<tables::AccountRow> rows() { return tables::load_rows<tables::AccountRow>(login->database()); }
    // The names of the folders directly under dir, with files skipped, sorted so that two lists
    // compare regardless of directory order.
    std::vector<std::string> folders() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_directory()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A fresh Accounts acting as the owner account for each call, on the same database and
    // installation folder.
    Accounts owner() { return Accounts(login->database(), dir, p, tables::kOwnerAccount); }

    static inline test::TempDir* installed = nullptr;
    test::TempDir t;
    // This depends on t, which is declared above, so t is built first and dir's path is valid when
    // SetUp copies into it.
    fs::path dir = t.path() / "inst";
    ScriptedPrompter p;
    FixedClock clock{{Date(2026, 12, 11), 9, 0, 0}};
    std::unique_ptr<Login> login;
    void open() { login = std::make_unique<Login>(dir, p, clock); }
};

// A successful add gives a folder holding the account file and a row with the name and subdir.
// Logging in with the given password then yields a session whose data folder is that subdir.
TEST_F(AccountsTest, AnAddedAccountHasItsFilesAndLogsIn) {
    open();
    p.expect_message(kAccountAdded);
    owner().add("张三", "zs", "secret");
    ASSERT_TRUE(fs::exists(dir / "zs" / tables::kAccountFile));
    tables::AccountRow added;
    for (const auto& a : rows())
        if (a.user_name == "张三") added = a;
    EXPECT_EQ(added.user_name, "张三");
    EXPECT_EQ(added.subdir, "zs");
    EXPECT_NE(added.user_password, "secret");  // stored as a hash
    std::unique_ptr<Session> s = login->log_in("张三", "secret");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data_dir(), dir / "zs");
    // Every scripted message was shown, so no expected prompt was skipped.
    EXPECT_TRUE(p.all_used());
}

// Each refusal throws Stopped with its own message. The row count and the folder list stay as they
// were, so the checks run before anything is written. The subdir cases cover empty, over 8
// characters, path parts, spaces, dots, non-ASCII and reserved names in mixed letter case.
TEST_F(AccountsTest, RefusedAddsLeaveNoRowAndNoFolder) {
    open();
    const auto rows_before = rows().size();
    const auto folders_before = folders();
    struct Case {
        const char* name;
        const char* subdir;
        const char* message;
    } cases[] = {
        {"", "zs", kEmptyAccountName},
        {"  ", "zs", kEmptyAccountName},
        {"张三李四王五", "zs", kAccountNameTooLong},  // 12 bytes, never cut
        {"示范帐户", "other", kAccountNameTaken},
        {"张三", "", kUnfitSubdir},
        {"张三", "zhangsan9", kUnfitSubdir},  // 9 characters
        {"张三", "../out", kUnfitSubdir},
        {"张三", "a b", kUnfitSubdir},
        {"张三", "z.s", kUnfitSubdir},
        {"张三", "USER", kUnfitSubdir},
        {"张三", "Empty", kUnfitSubdir},
        {"张三", "con", kUnfitSubdir},
        {"张三", "LPT1", kUnfitSubdir},
        {"张三", "com9", kUnfitSubdir},
        {"张三", "张三", kUnfitSubdir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.subdir);
        p.expect_message(c.message);
        // The empty password never matters here, since every case is refused on its name or
        // subdir.
        EXPECT_THROW(owner().add(c.name, c.subdir, ""), Stopped);
        EXPECT_EQ(rows().size(), rows_before);
        EXPECT_EQ(folders(), folders_before);
    }
    // "../out" would have resolved to a folder beside the installation, so nothing was made
    // outside it either.
    EXPECT_FALSE(fs::exists(t.path() / "out"));
    // a subdirectory registered in another letter case
    p.expect_message(kAccountAdded);
    owner().add("张三", "zs", "");
    p.expect_message(kSubdirTaken);
    // "ZS" clashes with the already added "zs", so the subdir comparison ignores letter case.
    EXPECT_THROW(owner().add("李四", "ZS", ""), Stopped);
    // only the owner adds
    p.expect_message(kOwnerOnly);
    // A non-owner is refused even when the name and subdir would pass.
    EXPECT_THROW(Accounts(login->database(), dir, p, tables::kDemoAccount).add("李四", "ls", ""), Stopped);
    EXPECT_TRUE(p.all_used());
}

TEST_F(AccountsTest, AFileFailureLeavesTheListAsItWas) {
    open();
    // A plain file where the folder belongs makes the add fail inside the filesystem library. That
    // error propagates as filesystem_error rather than Stopped.
    std::ofstream(dir / "zs") << "a file where the folder would go";
    const auto before = rows().size();
    EXPECT_THROW(owner().add("张三", "zs", ""), fs::filesystem_error);
    EXPECT_EQ(rows().size(), before);
    // No "<subdir>.new" folder is left behind after the failure.
    EXPECT_FALSE(fs::exists(dir / "zs.new"));
    // a template that cannot be read: the new folder is removed again
    fs::rename(dir / tables::kTemplateSubdir, dir / "template-moved");
    EXPECT_THROW(owner().add("李四", "ls", ""), fs::filesystem_error);
    EXPECT_EQ(rows().size(), before);
    EXPECT_FALSE(fs::exists(dir / "ls"));
    EXPECT_FALSE(fs::exists(dir / "ls.new"));
}

// What an earlier add or delete left where the new folder goes: an empty folder is taken,
// one holding files is reported and kept, and a half-built copy is built afresh.
TEST_F(AccountsTest, WhatIsLeftWhereTheFolderGoes) {
    open();
    fs::create_directory(dir / "zs");
    std::ofstream(dir / "zs" / tables::kAccountFile) << "kept";
    p.expect_message(kSubdirHoldsFiles + (dir / "zs").string());
    EXPECT_THROW(owner().add("张三", "zs", ""), Stopped);
    std::ifstream in(dir / "zs" / tables::kAccountFile);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    for (const auto& a : rows()) EXPECT_NE(a.user_name, "张三");
    EXPECT_FALSE(fs::exists(dir / "zs.new"));

    // An empty target folder plus a leftover ".new" copy holding a truncated file. The add
    // succeeds and the leftover is not reused: the final file matches the template's size.
    fs::create_directory(dir / "ls");
    fs::create_directories(dir / "ls.new");
    std::ofstream(dir / "ls.new" / tables::kAccountFile) << "truncated";
    p.expect_message(kAccountAdded);
    owner().add("李四", "ls", "");
    EXPECT_FALSE(fs::exists(dir / "ls.new"));
    EXPECT_EQ(fs::file_size(dir / "ls" / tables::kAccountFile),
              fs::file_size(dir / tables::kTemplateSubdir / tables::kAccountFile));
    // only its owner may enter the folder and read the files
    EXPECT_EQ(fs::status(dir / "ls").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir / "ls" / tables::kAccountFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(login->log_in("李四", ""), nullptr);
    EXPECT_TRUE(p.all_used());
}

// The refusals run before the confirmation question. Reserved accounts come first, then an unknown
// name, then a wrong password. The "PW" case shows the password comparison keeps letter case.
TEST_F(AccountsTest, DeleteRefusalsInOrderThenTheFilesAndTheRow) {
    open();
    p.expect_message(kAccountAdded);
    owner().add("张三", "zs", "pw");
    // Extra files, placed so the later checks can tell which ones delete removes and which it
    // leaves.
    std::ofstream(dir / "zs" / "old.DBF") << "x";
    std::ofstream(dir / "zs" / "notes.txt") << "x";  // not a table: kept with its folder
    fs::create_directories(dir / "zs" / "report");
    std::ofstream(dir / "zs" / "report" / "r.txt") << "x";
    struct Case {
        const char* name;
        const char* password;
        const char* message;
    } cases[] = {
        {"我的帐户", "", kReservedAccount},      {"示范帐户", "", kReservedAccount},
        {"王五", "pw", kAccountNotFound},        {"张三", "", kNotTheAccountsPassword},
        {"张三", "PW", kNotTheAccountsPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.expect_message(c.message);
        EXPECT_THROW(owner().remove(c.name, c.password), Stopped);
    }
    ASSERT_TRUE(fs::exists(dir / "zs" / tables::kAccountFile));
    const std::string question = std::string(kConfirmDeletePrefix) + "张三" + kConfirmDeleteSuffix;
    p.expect_question(question, false);
    // Answering No returns false and keeps every file.
    EXPECT_FALSE(owner().remove("张三", "pw"));
    ASSERT_TRUE(fs::exists(dir / "zs" / tables::kAccountFile));
    p.expect_question(question, true);
    p.expect_message(kAccountDeleted);
    EXPECT_TRUE(owner().remove("张三", "pw"));
    // After Yes, the account file, the table file and the report subfolder are gone. notes.txt,
    // and with it the folder, stay.
    EXPECT_FALSE(fs::exists(dir / "zs" / tables::kAccountFile));
    EXPECT_FALSE(fs::exists(dir / "zs" / "old.DBF"));
    EXPECT_FALSE(fs::exists(dir / "zs" / "report"));
    EXPECT_TRUE(fs::exists(dir / "zs" / "notes.txt"));
    for (const auto& a : rows()) EXPECT_NE(a.user_name, "张三");
    // an empty folder goes too
    p.expect_message(kAccountAdded);
    owner().add("李四", "ls", "");
    p.expect_question(std::string(kConfirmDeletePrefix) + "李四" + kConfirmDeleteSuffix, true);
    p.expect_message(kAccountDeleted);
    owner().remove("李四", "");
    EXPECT_FALSE(fs::exists(dir / "ls"));
    EXPECT_TRUE(p.all_used());
}

// In a fresh installation the owner's old password is empty. Changing "" to "" is reported as
// unchanged and returns false without throwing. Only a real change returns true.
TEST_F(AccountsTest, PasswordChanges) {
    open();
    Accounts me(login->database(), dir, p, tables::kOwnerAccount);
    p.expect_message(kOldPasswordWrong);
    EXPECT_THROW(me.change_password("x", "a", "a"), Stopped);
    p.expect_message(kNewPasswordsDiffer);
    EXPECT_THROW(me.change_password("", "a", "b"), Stopped);
    p.expect_message(kPasswordUnchanged);
    EXPECT_FALSE(me.change_password("", "", ""));
    p.expect_message(kPasswordChanged);
    EXPECT_TRUE(me.change_password("", "a long password, never cut", "a long password, never cut"));
    p.expect_message(kWrongPassword);
    // A leading part of the new password is refused, so the whole password is kept and checked.
    EXPECT_EQ(login->log_in(tables::kOwnerAccount, "a long password"), nullptr);
    EXPECT_NE(login->log_in(tables::kOwnerAccount, "a long password, never cut"), nullptr);
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::shell
