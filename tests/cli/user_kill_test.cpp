// "user add" and "user delete" run by several processes at once and killed at random
// moments: one folder never serves two accounts, and every account the list names has
// its whole book.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "cli/run_cli.h"
#include "core/shell/accounts.h"
#include "core/tables/database.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// durafin-cli started with these arguments, its stderr in `err_file`, without waiting. With
// `file_limit`, every write that would make a file larger than that many bytes fails (a full
// disk or an I/O error at that point of the command).
pid_t start_cli(const std::vector<std::string>& args, const fs::path& err_file, long file_limit = 0) {
    pid_t pid = fork();
    if (pid == 0) {
        if (file_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO), dup2(null, STDOUT_FILENO), dup2(err, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(DURAFIN_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DURAFIN_CLI, argv.data());
        _exit(127);
    }
    return pid;
}

int exit_code(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text_of(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opened for writing, as the next command opens it: a journal a killed command left is
// rolled back first.
std::string integrity(const fs::path& db) {
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    return d.execAndGet("PRAGMA integrity_check").getString();
}

int table_count(const fs::path& db) {
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    return d.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'table'").getInt();
}

class UserCommandsAtOnce : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", home.string()}).code, 0); }

    std::vector<std::string> as_owner(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", home.string(), "--account", "我的帐户"});
        return args;
    }
    // The account list: name -> subdirectory.
    std::map<std::string, std::string> listed() const {
        SQLite::Database d((home / tables::kSharedFile).string(), SQLite::OPEN_READWRITE);
        SQLite::Statement q(d, "SELECT User_name, Subdir FROM z");
        std::map<std::string, std::string> out;
        while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
        return out;
    }
    // Every database is sound and every listed account has the template's whole book.
    void expect_sound_installation() const {
        EXPECT_EQ(integrity(home / tables::kSharedFile), "ok");
        const int tables = table_count(home / tables::kTemplateSubdir / tables::kAccountFile);
        for (const auto& [name, subdir] : listed()) {
            SCOPED_TRACE(name);
            const fs::path book = home / subdir / tables::kAccountFile;
            ASSERT_TRUE(fs::exists(book));
            EXPECT_EQ(integrity(book), "ok");
            EXPECT_EQ(table_count(book), tables);
        }
    }
    microseconds whole_run(const std::vector<std::string>& args) const {
        const auto start = steady_clock::now();
        EXPECT_EQ(run_cli(args).code, 0);
        return duration_cast<microseconds>(steady_clock::now() - start);
    }

    TempDir t;
    fs::path home = t.path() / "inst";
};

TEST_F(UserCommandsAtOnce, OfTwoAddsWithOneFolderExactlyOneSucceeds) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string subdir = "zs" + std::to_string(round);
        const std::string names[2] = {"甲" + std::to_string(round), "乙" + std::to_string(round)};
        pid_t pids[2];
        for (int i = 0; i < 2; ++i)
            pids[i] = start_cli(as_owner({"user", "add", "--name", names[i], "--subdir", subdir}),
                                t.path() / ("err" + std::to_string(i)));
        const int codes[2] = {exit_code(pids[0]), exit_code(pids[1])};
        ASSERT_EQ(codes[0] + codes[1], 1) << codes[0] << " " << codes[1];
        const int loser = codes[0] == 0 ? 1 : 0;
        EXPECT_EQ(text_of(t.path() / ("err" + std::to_string(loser))),
                  std::string("message: ") + shell::kSubdirTaken + "\n");
        const std::map<std::string, std::string> accounts = listed();
        EXPECT_EQ(accounts.at(names[1 - loser]), subdir);
        EXPECT_EQ(accounts.count(names[loser]), 0u);
        // the survivor's book opens and holds a row written into it
        const std::vector<std::string> survivor = {"--home", home.string(), "--account", names[1 - loser]};
        std::vector<std::string> append = survivor;
        append.insert(append.end(), {"table", "append", "tr2", "CODE=600000"});
        ASSERT_EQ(run_cli(append).code, 0);
        std::vector<std::string> dump = survivor;
        dump.insert(dump.end(), {"table", "dump", "tr2"});
        EXPECT_NE(run_cli(dump).out.find("600000"), std::string::npos);
    }
    expect_sound_installation();
}

// Kills fall anywhere in the time a whole add or delete takes, or its writes fail past a
// random file size; each interrupted command leaves the state before it, the state after
// it, or a leftover that running it again completes or reports.
TEST_F(UserCommandsAtOnce, KilledAddsAndDeletesLeaveNoListedAccountWithoutItsBook) {
    const microseconds add_time = whole_run(as_owner({"user", "add", "--name", "测", "--subdir", "probe"}));
    const microseconds delete_time = whole_run(as_owner({"--yes", "user", "delete", "--name", "测"}));
    std::mt19937 coin(20261213);
    std::uniform_int_distribution<long> add_delay(0, add_time.count() * 5 / 4);
    std::uniform_int_distribution<long> delete_delay(0, delete_time.count() * 5 / 4);
    std::uniform_int_distribution<long> file_size(1, 256 * 1024);
    int finished = 0, reported = 0, completed = 0, deleted = 0, kept = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "k" + std::to_string(round), subdir = "k" + std::to_string(round);
        const std::vector<std::string> add = as_owner({"user", "add", "--name", name, "--subdir", subdir});
        const std::vector<std::string> del = as_owner({"--yes", "user", "delete", "--name", name});
        const bool deleting = round % 2;
        if (deleting) {
            ASSERT_EQ(run_cli(add).code, 0);
        }
        // two rounds in four fail the command's writes past a random file size instead
        const bool failing_writes = round % 4 >= 2;
        const long limit = file_size(coin), delay = deleting ? delete_delay(coin) : add_delay(coin);
        const pid_t pid = start_cli(deleting ? del : add, t.path() / "err", failing_writes ? limit : 0);
        if (!failing_writes) {
            std::this_thread::sleep_for(microseconds(delay));
            kill(pid, SIGKILL);
        }
        if (exit_code(pid) == 0) ++finished;
        expect_sound_installation();

        const bool is_listed = listed().count(name) > 0;
        if (deleting) {
            // listed: the book is whole (checked above); not listed: only orphan files
            ++(is_listed ? kept : deleted);
            if (!is_listed) {
                EXPECT_EQ(run_cli(del).err, std::string("message: ") + shell::kAccountNotFound + "\n");
            }
        } else if (!is_listed) {
            CliResult again = run_cli(add);
            if (again.code == 0) {
                ++completed;
            } else {
                ++reported;
                EXPECT_EQ(again.code, 1);
                EXPECT_EQ(again.err,
                          std::string("message: ") + shell::kSubdirHoldsFiles + (home / subdir).string() + "\n");
                EXPECT_EQ(integrity(home / subdir / tables::kAccountFile), "ok");
            }
            expect_sound_installation();
        }
    }
    std::cout << "add " << add_time.count() << " us, delete " << delete_time.count() << " us; of 60 interrupted runs "
              << finished << " finished; a second add completed " << completed << " and reported " << reported
              << "; killed deletes left " << kept << " listed and " << deleted << " gone\n";
}

}  // namespace
}  // namespace durafin::test
