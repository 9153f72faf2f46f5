// Logging in refuses what would open the wrong book: a name cut down to another account's,
// a data directory outside the installation, an installation that was never finished.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>

#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::shell {
namespace {

namespace fs = std::filesystem;

class LoginRefusals : public ::testing::Test {
protected:
    test::TempDir t;
    fs::path dir = t.path() / "inst";
    ScriptedPrompter p;
    FixedClock clock{{Date(2026, 12, 11), 9, 0, 0}};
    void SetUp() override { tables::create_installation(dir, true); }
};

TEST_F(LoginRefusals, ANameLongerThanItsFieldIsNoAccount) {
    Login login(dir, p, clock);
    for (const char* name : {"示范帐户XYZ", "示范帐户 1", "我的帐户我的帐户"}) {
        p.expect_message(kWrongPassword);
        EXPECT_EQ(login.log_in(name, ""), nullptr) << name;
        EXPECT_TRUE(login.needs_password(name)) << name;
    }
    EXPECT_FALSE(login.needs_password("示范帐户"));
    EXPECT_NE(login.log_in(" 示范帐户 ", ""), nullptr) << "blanks around a name are not part of it";
    EXPECT_TRUE(p.all_used());
}

// An account whose data directory is not one plain folder inside the installation is
// refused at login, before any file is opened or made.
TEST_F(LoginRefusals, ADataDirectoryOutsideTheInstallationIsRefused) {
    const char* subdirs[] = {"", "/tmp/x", "../out", "..", ".", "a/b", "a\\b", "empty", "EMPTY", ".hidden", "c:x"};
    for (const char* subdir : subdirs) {
        {
            SQLite::Database raw((dir / tables::kSharedFile).string(), SQLite::OPEN_READWRITE);
            raw.exec("DELETE FROM z WHERE User_name = '坏帐户'");
            SQLite::Statement add(raw,
                                  "INSERT INTO z (User_name, User_password, Subdir, Now) VALUES ('坏帐户', '', ?, 0)");
            add.bind(1, subdir);
            add.exec();
        }
        Login login(dir, p, clock);
        const std::string why = tables::subdir_problem(subdir);
        EXPECT_NE(why, "") << subdir;
        p.expect_message(kBadSubdir + std::string(subdir) + " (" + why + ")");
        EXPECT_THROW(login.log_in("坏帐户", ""), Stopped) << subdir;
        EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1) << subdir;
        EXPECT_FALSE(fs::exists("/tmp/x/account.db"));
    }
    EXPECT_TRUE(p.all_used());
    EXPECT_EQ(tables::subdir_problem("zs"), "");
}

// A folder that an interrupted installation left is named as incomplete when opened, and a
// second installation into it makes it afresh.
TEST_F(LoginRefusals, AnIncompleteInstallationIsNamedAndFinishedByASecondInit) {
    std::ofstream(dir / tables::kIncompleteMarker) << "";
    fs::remove_all(dir / "demo");
    p.expect_message(kIncompleteInstallation + dir.string());
    try {
        Login login(dir, p, clock);
        ADD_FAILURE() << "an incomplete installation was opened";
    } catch (const Stopped& e) {
        EXPECT_EQ(std::string(e.what()), kIncompleteInstallation + dir.string());
    }
    tables::create_installation(dir, true);
    EXPECT_FALSE(tables::is_incomplete_installation(dir));
    Login login(dir, p, clock);
    auto s = login.log_in(tables::kDemoAccount, "");
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->db().count(tables::table_def("tr2")), 10);
}

}  // namespace
}  // namespace durafin::shell
