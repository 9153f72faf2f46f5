// "backup", "restore" and "restore --shared" killed at random moments, or failing a write
// past a random file size: every database left is intact, the backup folder or the
// installation holds the whole state from before the command or the whole state after it,
// never a mix, and a second run completes.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// One value of each set that tells the backed-up state from the live one. Files are opened
// for writing, as any program opening them after a kill does, so that SQLite can recover them.
std::string shared_mark(const fs::path& dir) {
    SQLite::Database db((dir / "durafin.db").string(), SQLite::OPEN_READWRITE);
    return db.execAndGet("SELECT group_concat(Bzj_rate) FROM lx").getString();
}
std::string account_mark(const fs::path& dir, const char* subdir) {
    SQLite::Database db((dir / subdir / "account.db").string(), SQLite::OPEN_READWRITE);
    return db.execAndGet("SELECT count(*) || ' rows, ' || total(AMT) FROM tr2").getString();
}
void change(const fs::path& file, const std::string& sql) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

// The scratch folders a command copies into before it swaps them in; a killed run leaves
// them half written, and the next run removes them (checked below).
bool is_scratch(const fs::path& p) {
    const std::string name = p.filename().string();
    return name == ".durafin-restore" || name.ends_with(".durafin-new");
}

void expect_every_database_intact(const fs::path& dir) {
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& e = *it;
        if (e.is_directory() && is_scratch(e.path())) it.disable_recursion_pending();
        if (!e.is_regular_file() || e.path().extension() != ".db") continue;
        SQLite::Database db(e.path().string(),
                            SQLite::OPEN_READWRITE);  // as a reader after a crash, who may recover it
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << e.path();
    }
}

struct Marks {
    std::string shared, owner, demo;
    bool operator==(const Marks&) const = default;
};
Marks marks(const fs::path& dir) { return {shared_mark(dir), account_mark(dir, "user"), account_mark(dir, "demo")}; }

std::vector<std::string> args(const fs::path& home, const char* account, std::vector<std::string> command) {
    command.insert(command.begin(), {"--home", home.string(), "--account", account, "--yes"});
    return command;
}

// Runs durafin-cli with `a` and interrupts it: killed after `delay`, or, when `file_limit` is
// set, with every write that would make a file larger than `file_limit` bytes failing (a
// full disk or an I/O error at that point of the command).
void interrupted(const std::vector<std::string>& a, microseconds delay, long file_limit) {
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        if (file_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(DURAFIN_CLI)};
        for (const std::string& s : a) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(DURAFIN_CLI, argv.data());
        _exit(127);
    }
    if (file_limit == 0) {
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

class CopyKilled : public ::testing::Test {
protected:
    // An installation whose live sets differ from the backup folder's in every set.
    static void SetUpTestSuite() {
        made = new TempDir;
        const fs::path home = made->path() / "inst", folder = made->path() / "floppy";
        ASSERT_EQ(run_cli({"init", home.string(), "--demo"}).code, 0);
        ASSERT_EQ(run_cli(args(home, "我的帐户", {"backup", "--to", folder.string(), "--shared"})).code, 0);
        ASSERT_EQ(run_cli(args(home, "示范帐户", {"backup", "--to", folder.string()})).code, 0);
        change(home / "durafin.db", "UPDATE lx SET Bzj_rate = Bzj_rate + 0.5");
        change(home / "demo" / "account.db", "UPDATE tr2 SET AMT = AMT + 1000 WHERE CODE = 'xj'");
        change(home / "user" / "account.db", "INSERT INTO tr2 (QSDM, CODE, AMT) VALUES ('gtja', 'xj', 1000)");
        backed_up = new Marks(marks(folder));
        live = new Marks(marks(home));
        ASSERT_NE(backed_up->shared, live->shared);
        ASSERT_NE(backed_up->demo, live->demo);
        ASSERT_NE(backed_up->owner, live->owner);
    }
    static void TearDownTestSuite() { delete made, delete backed_up, delete live; }

    // Runs the command on fresh copies, killing it at random moments over the time a whole
    // run takes; `after` checks the home and folder left and tells whether they hold the
    // state after the command; then a second run must complete and leave that state.
    template <typename After>
    void rounds(const char* account, std::vector<std::string> command, After after) {
        int before_count = 0, after_count = 0;
        std::mt19937 coin(20261213);
        microseconds whole{0};
        for (int round = -1; round < 14; ++round) {
            TempDir t;
            const fs::path home = t.path() / "inst", folder = t.path() / "floppy";
            fs::copy(made->path(), t.path(), fs::copy_options::recursive);
            std::vector<std::string> a = args(home, account, command);
            a.push_back(folder.string());
            if (round < 0) {  // the first run, whole, times the command
                const auto start = std::chrono::steady_clock::now();
                ASSERT_EQ(run_cli(a).code, 0);
                whole = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
                continue;
            }
            // even rounds kill the run, odd ones fail its writes past a random file size
            const long delay = std::uniform_int_distribution<long>(0, whole.count() * 5 / 4)(coin);
            const long limit = std::uniform_int_distribution<long>(1, 256 * 1024)(coin);
            interrupted(a, microseconds(delay), round % 2 == 1 ? limit : 0);
            SCOPED_TRACE("round " + std::to_string(round));
            expect_every_database_intact(t.path());
            ++(after(home, folder) ? after_count : before_count);
            CliResult again = run_cli(a);
            ASSERT_EQ(again.code, 0) << again.err;
            expect_every_database_intact(t.path());
            EXPECT_TRUE(after(home, folder));
            // nothing of the interrupted run is left beside the sets
            EXPECT_FALSE(fs::exists(t.path() / ".floppy.durafin-new"));
            EXPECT_FALSE(fs::exists(home / ".durafin-restore"));
        }
        std::cout << command.front() << " interrupted: before " << before_count << ", after " << after_count << "\n";
    }

    static inline TempDir* made = nullptr;
    static inline Marks *backed_up = nullptr, *live = nullptr;
};

TEST_F(CopyKilled, BackupLeavesTheOldSetOrTheNewOne) {
    rounds("示范帐户", {"backup", "--to"}, [](const fs::path&, const fs::path& folder) {
        const Marks m = marks(folder);
        EXPECT_EQ(m.shared, backed_up->shared);  // the parts not written again stay
        EXPECT_EQ(m.owner, backed_up->owner);
        EXPECT_TRUE(m.demo == backed_up->demo || m.demo == live->demo) << m.demo;
        return m.demo == live->demo;
    });
}

TEST_F(CopyKilled, RestoreLeavesTheLiveSetOrTheRestoredOne) {
    rounds("示范帐户", {"restore", "--from"}, [](const fs::path& home, const fs::path&) {
        const Marks m = marks(home);
        EXPECT_EQ(m.shared, live->shared);
        EXPECT_EQ(m.owner, live->owner);
        EXPECT_TRUE(m.demo == live->demo || m.demo == backed_up->demo) << m.demo;
        return m.demo == backed_up->demo;
    });
}

TEST_F(CopyKilled, RestoreOfBothSetsLeavesBothOrNeither) {
    rounds("我的帐户", {"restore", "--shared", "--from"}, [](const fs::path& home, const fs::path&) {
        const Marks m = marks(home);
        const Marks restored{backed_up->shared, backed_up->owner, live->demo};
        EXPECT_TRUE(m == *live || m == restored) << m.shared << " " << m.owner;
        return m == restored;
    });
}

}  // namespace
}  // namespace durafin::test
