// Backup folders and copies that "backup" and "restore" refuse: each stops with its message
// and exit code 1, without hanging on a pipe, and leaves the target and the books as they were.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/run_cli.h"
#include "core/shell/backup.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

// Creates the file if it is missing, so a damage case can build a foreign database from nothing or
// alter an existing copy.
void sql(const fs::path& file, const std::string& text) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(text);
}

// Adds the backup folder path and a snapshot of the tr2 and lx dumps, so a refused command can be
// shown to have left the books alone.
class BackupRefusals : public DemoCli {
protected:
    fs::path folder() const { return dir.path() / "floppy"; }
    std::string books() {
        return cli({"--json", "table", "dump", "tr2"}).out + cli({"--json", "table", "dump", "lx"}).out;
    }
};

TEST_F(BackupRefusals, BackupFoldersThatAreNoFolders) {
    const fs::path file = dir.path() / "a file", pipe = dir.path() / "a pipe";
    std::ofstream(file) << "mine";
    // A named pipe as target would block any plain open for reading or writing. It must be refused
    // before the command opens it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        fs::path target;
        std::string message;
    } cases[] = {
        {file, shell::kBackupNotFolder + file.string()},
        {pipe, shell::kBackupNotFolder + pipe.string()},
        {home(), shell::kBackupIsInstallation},
        {dir.path(), shell::kBackupIsInstallation},  // it holds the installation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        const CliResult r = cli({"backup", "--to", c.target.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "message: " + c.message + "\n");
    }
    // The pipe is still a pipe, and the file still holds "mine".
    EXPECT_TRUE(fs::is_fifo(pipe));
    std::string kept;
    std::ifstream(file) >> kept;
    EXPECT_EQ(kept, "mine");
    // nothing was built beside them
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST_F(BackupRefusals, CopiesThatAreNotRestored) {
    ASSERT_EQ(cli({"backup", "--to", folder().string()}).code, 0);
    const fs::path copy = folder() / "demo" / "account.db", good = dir.path() / "good.db";
    fs::copy_file(copy, good);
    // The transfer makes the live books differ from the backed-up copy, so a restore that went
    // through would show up in books().
    ASSERT_EQ(cli({"transfer", "account", "--from", "10086551", "--to", "32150089", "--amount", "7"}).code, 0);
    const std::string live = books();
    struct Case {
        const char* what;
        void (*damage)(const fs::path&);
        const char* message;
    } cases[] = {
        {"another program's file with a table tr2",
         [](const fs::path& f) { sql(f, "CREATE TABLE tr2 (CODE TEXT); CREATE TABLE schema_version (version)"); },
         shell::kForeignCopy},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 3); }, shell::kDamagedCopy},
        {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }, shell::kForeignCopy},
        {"a newer version", [](const fs::path& f) { sql(f, "UPDATE schema_version SET version = 99"); },
         shell::kNewerCopy},
        {"a pipe", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, shell::kForeignCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a good copy. A pipe needs the path free for mkfifo, and a foreign
        // file needs it free so that sql() creates a new database.
        fs::remove(copy);
        if (std::string(c.what) != "a pipe") fs::copy_file(good, copy);
        if (std::string(c.what).starts_with("another")) fs::remove(copy);
        c.damage(copy);
        const CliResult r = cli({"--yes", "restore", "--from", folder().string()});
        EXPECT_EQ(r.code, 1);
        // stderr shows the confirmation answered yes, then the refusal with the copy's path
        // appended.
        EXPECT_EQ(r.err, "question: " + shell::restore_question("示范帐户") + " -> yes\nmessage: " + c.message +
                             copy.string() + "\n");
        EXPECT_EQ(books(), live);
    }
    // No scratch restore folder is left in the installation after any of the refusals.
    EXPECT_FALSE(fs::exists(fs::path(home()) / ".durafin-restore"));
}

}  // namespace
}  // namespace durafin::test
