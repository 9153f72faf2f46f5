// "init" killed at random moments: every folder it leaves is either a complete installation
// or one recognised as incomplete, which a second "init" finishes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

// Starts durafin-cli init and kills it after `delay`; true when it had finished by then.
bool init_killed_after(const fs::path& dir, std::chrono::microseconds delay) {
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(DURAFIN_CLI, DURAFIN_CLI, "init", dir.c_str(), "--demo", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InitKilled, EveryFolderLeftIsCompleteOrFinishedBySecondInit) {
    // The kills fall anywhere in the time a whole init takes on this machine now.
    TempDir probe;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_cli({"init", (probe.path() / "inst").string(), "--demo"}).code, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 coin(20261213);
    std::uniform_int_distribution<long> micros(0, whole.count() * 5 / 4);
    int complete = 0, incomplete = 0, absent = 0;
    for (int round = 0; round < 40; ++round) {
        TempDir t;
        const fs::path dir = t.path() / "inst";
        const bool existing = round % 2;  // into a folder of the user's that holds a file
        if (existing) fs::create_directories(dir), std::ofstream(dir / "mine.txt") << "kept";
        const bool finished = init_killed_after(dir, std::chrono::microseconds(micros(coin)));

        CliResult login = run_cli({"--home", dir.string(), "--account", "示范帐户", "login"});
        if (login.code == 0) {
            ++complete;
        } else if (login.err.find("Durafin安装没有完成") != std::string::npos) {
            ++incomplete;
            EXPECT_FALSE(finished);
        } else {
            ++absent;
            EXPECT_FALSE(finished);
            EXPECT_NE(login.err.find("找不到管理帐户清单文件"), std::string::npos) << login.err;
            EXPECT_FALSE(fs::exists(dir / "durafin.db"));
        }
        if (login.code != 0) {
            CliResult again = run_cli({"init", dir.string(), "--demo"});
            ASSERT_EQ(again.code, 0) << again.err;
            CliResult after = run_cli({"--home", dir.string(), "--account", "示范帐户", "table", "dump", "tr2"});
            EXPECT_EQ(after.code, 0) << after.err;
        }
        EXPECT_EQ(fs::exists(dir / "mine.txt"), existing);
        // Nothing but the installation is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
    }
    std::cout << "init of " << whole.count() << " us killed at random: complete " << complete << ", incomplete "
              << incomplete << ", absent " << absent << "\n";
}

}  // namespace
}  // namespace durafin::test
