// Backup and restore through a folder: a round trip, the refusals before anything is
// replaced, and an older installation's copy restored and then opened by this version.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <fstream>

#include "core/shell/backup.h"
#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::shell {
namespace {

namespace fs = std::filesystem;

// Like the accounts fixture, but the installation is built with true. The tests use its "user" and
// "demo" folders and the shared file.
class BackupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installed = new test::TempDir;
        tables::create_installation(installed->path() / "inst", true);
    }
    static void TearDownTestSuite() { delete installed; }
    void SetUp() override { fs::copy(installed->path() / "inst", dir, fs::copy_options::recursive); }

    // The final true is account_files, which the shared-only backup below turns off.
    CopyRequest request(const char* account, const char* subdir, bool shared) {
        return {dir, account, subdir, folder, shared, true};
    }
    // A value in each database that the tests change and read back.
    static void exec(const fs::path& file, const std::string& sql) {
        // Opened read-write without create, so a missing file raises an error instead of producing
        // an empty database. exec_creating is the variant that may make a new file.
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
    static void exec_creating(const fs::path& file, const std::string& sql) {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(sql);
    }
    // Read-only. Returns the first column of the first row as text, so callers compare exact
    // strings.
    static std::string value(const fs::path& file, const std::string& sql) {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        return db.execAndGet(sql).getString();
    }
    fs::path account_db(const char* subdir = "demo") { return dir / subdir / tables::kAccountFile; }
    // The summed AMT of the 'xj' cash rows in the demo account's database.
    std::string cash() { return value(account_db(), "SELECT sum(AMT) FROM tr2 WHERE CODE = 'xj'"); }
    // All User_name values of table z in the shared file, joined into one string, to detect any
    // rename.
    std::string owner_name() { return value(dir / tables::kSharedFile, "SELECT group_concat(User_name) FROM z"); }

    static inline test::TempDir* installed = nullptr;
    test::TempDir t;
    fs::path dir = t.path() / "inst", folder = t.path() / "floppy";
    ScriptedPrompter p;
};

TEST_F(BackupTest, ARoundTripBringsBothSetsBack) {
    // A non-database file, used to check that a backup and a restore carry the folder's other
    // files too.
    std::ofstream(dir / "user" / "notes.txt") << "kept";
    p.expect_message(kCopyDone);
    back_up(request(tables::kOwnerAccount, "user", true), p);
    p.expect_message(kCopyDone);
    // The demo account's files go into the same folder without the shared set.
    back_up(request(tables::kOwnerAccount, "demo", false), p);  // a second account's files beside
    ASSERT_TRUE(fs::exists(folder / tables::kSharedFile));
    ASSERT_TRUE(fs::exists(folder / "user" / tables::kAccountFile));
    EXPECT_TRUE(fs::exists(folder / "user" / "notes.txt"));
    // Neither a temporary file nor a WAL file remains beside the copied database.
    EXPECT_FALSE(fs::exists(folder / "user" / "account.db.tmp"));
    EXPECT_FALSE(fs::exists(folder / "user" / "account.db-wal"));  // one file per copy

    const std::string cash_before = cash(), names_before = owner_name();
    // Both databases change and notes.txt is removed, so the restores must bring all three back.
    exec(account_db(), "UPDATE tr2 SET AMT = AMT + 1000 WHERE CODE = 'xj'");
    exec(dir / tables::kSharedFile, "UPDATE z SET User_name = 'x' || User_name");
    fs::remove(dir / "user" / "notes.txt");
    ASSERT_NE(cash(), cash_before);

    // Each restore asks restore_question for its account before it replaces anything.
    p.expect_question(restore_question(tables::kOwnerAccount), true);
    p.expect_message(kCopyDone);
    restore(request(tables::kOwnerAccount, "user", true), p);
    EXPECT_EQ(owner_name(), names_before);
    EXPECT_TRUE(fs::exists(dir / "user" / "notes.txt"));
    p.expect_question(restore_question(tables::kDemoAccount), true);
    p.expect_message(kCopyDone);
    restore(request(tables::kDemoAccount, "demo", false), p);
    EXPECT_EQ(cash(), cash_before);
    // the restored installation logs in
    FixedClock clock{{Date(2026, 12, 11), 9, 0, 0}};
    // Logging in with the demo account's empty password shows the restored files open.
    Login login(dir, p, clock);
    EXPECT_NE(login.log_in(tables::kDemoAccount, ""), nullptr);
    EXPECT_TRUE(p.all_used());
}

TEST_F(BackupTest, RefusalsReplaceNothing) {
    const std::string cash_before = cash();
    // the shared set is the owner's
    p.expect_message(kSharedForOwnerOnly);
    // A non-owner asking for the shared set is refused before the backup folder is even created.
    EXPECT_THROW(back_up(request(tables::kDemoAccount, "demo", true), p), Stopped);
    EXPECT_FALSE(fs::exists(folder));
    // the installation itself is no backup folder
    CopyRequest same = request(tables::kOwnerAccount, "user", true);
    // dir/"." names the installation in a different spelling and is still refused, so the
    // comparison is not on the path text.
    same.folder = dir / ".";
    p.expect_message(kBackupIsInstallation);
    EXPECT_THROW(back_up(same, p), Stopped);
    // no copy yet, then only the shared copy
    p.expect_question(restore_question(tables::kDemoAccount), true);
    p.expect_message(kNoSharedCopy);
    EXPECT_THROW(restore(request(tables::kDemoAccount, "demo", false), p), Stopped);
    p.expect_message(kCopyDone);
    CopyRequest shared_only = request(tables::kOwnerAccount, "user", true);
    // Only the shared set is written, so a restore of the demo files finds no account copy.
    shared_only.account_files = false;
    back_up(shared_only, p);
    p.expect_question(restore_question(tables::kDemoAccount), true);
    p.expect_message(kNoAccountCopy);
    EXPECT_THROW(restore(request(tables::kDemoAccount, "demo", false), p), Stopped);
    // No keeps everything
    p.expect_question(restore_question(tables::kDemoAccount), false);
    // No stops with Stopped and shows no message.
    EXPECT_THROW(restore(request(tables::kDemoAccount, "demo", false), p), Stopped);
    EXPECT_EQ(cash(), cash_before);
    EXPECT_TRUE(p.all_used());
}

// After the backup, the live cash and the owner names both change. Each damaged account copy must
// be refused while the shared copy beside it is intact. Both live values must stay changed, so
// every check finishes before either file is replaced.
TEST_F(BackupTest, ADamagedCopyIsRefusedBeforeAnythingIsReplaced) {
    p.expect_message(kCopyDone);
    back_up(request(tables::kOwnerAccount, "demo", true), p);
    exec(account_db(), "UPDATE tr2 SET AMT = AMT + 1000 WHERE CODE = 'xj'");
    const std::string live_cash = cash(), live_names = owner_name();
    exec(dir / tables::kSharedFile, "UPDATE z SET User_name = 'x' || User_name");
    const std::string changed_names = owner_name();
    struct Case {
        const char* what;
        void (*damage)(const fs::path&);
        const char* message;
    } cases[] = {
        {"garbage in the middle",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             // Overwrites bytes 8192 to 12287 with one repeated byte, inside an otherwise valid
             // database file.
             io.seekp(4096 * 2);
             for (int i = 0; i < 4096; ++i) io.put('\x5a');
         },
         kDamagedCopy},
        {"not a database", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "hello"; }, kDamagedCopy},
        {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }, kForeignCopy},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, kDamagedCopy},
        {"a named pipe",
         [](const fs::path& f) {
             fs::remove(f);
             mkfifo(f.c_str(), 0600);
         },
         kForeignCopy},
        {"another program's database with a table tr2",
         [](const fs::path& f) {
             fs::remove(f);
             // A readable database with a tr2 table and a version row, but not this program's
             // columns, is refused as foreign.
             exec_creating(
                 f,
                 "CREATE TABLE tr2 (x); CREATE TABLE schema_version (version); INSERT INTO schema_version VALUES (3)");
         },
         kForeignCopy},
        {"a column missing", [](const fs::path& f) { exec(f, "ALTER TABLE tr2 DROP COLUMN AMT"); }, kForeignCopy},
        {"a newer version", [](const fs::path& f) { exec(f, "UPDATE schema_version SET version = 99"); }, kNewerCopy},
        {"another database", [](const fs::path& f) { exec(f, "DROP TABLE tr2"); }, kForeignCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path copy = folder / "demo" / tables::kAccountFile;
        // The intact copy is saved before the damage and put back after the case, so each case
        // starts from a good backup.
        fs::copy_file(folder / "demo" / tables::kAccountFile, t.path() / "good.db",
                      fs::copy_options::overwrite_existing);
        c.damage(copy);
        p.expect_question(restore_question(tables::kOwnerAccount), true);
        p.expect_message(c.message + copy.string());
        EXPECT_THROW(restore(request(tables::kOwnerAccount, "demo", true), p), Stopped);
        EXPECT_EQ(cash(), live_cash);
        EXPECT_EQ(owner_name(), changed_names);  // the shared copy was intact, yet not restored
        // Removed first because copy_file without overwrite refuses an existing target, and here
        // the target may be a pipe.
        fs::remove(copy);
        fs::copy_file(t.path() / "good.db", copy);
    }
    // This confirms the rename really happened, so the check at 663 shows the shared copy was not
    // restored.
    EXPECT_NE(live_names, changed_names);
    EXPECT_TRUE(p.all_used());
}

TEST_F(BackupTest, AnOlderVersionsCopyIsRestoredAndMigrated) {
    fs::create_directories(folder);
    fs::copy(fs::path(DURAFIN_TEST_SOURCE_DIR) / "fixtures" / "schema_v1", folder, fs::copy_options::recursive);
    // The fixture is a schema-version-1 backup laid out like a backup folder.
    ASSERT_EQ(value(folder / "user" / tables::kAccountFile, "SELECT version FROM schema_version"), "1");
    p.expect_question(restore_question(tables::kOwnerAccount), true);
    p.expect_message(kCopyDone);
    restore(request(tables::kOwnerAccount, "user", true), p);
    FixedClock clock{{Date(2026, 12, 11), 9, 0, 0}};
    Login login(dir, p, clock);
    EXPECT_NE(login.log_in(tables::kOwnerAccount, ""), nullptr);
    // After the restore and a login, both the account file and the shared file carry the current
    // schema version.
    EXPECT_EQ(value(account_db("user"), "SELECT version FROM schema_version"), std::to_string(tables::kSchemaVersion));
    EXPECT_EQ(value(dir / tables::kSharedFile, "SELECT version FROM schema_version"),
              std::to_string(tables::kSchemaVersion));
}

}  // namespace
}  // namespace durafin::shell
