// The order-program link: the chosen row, the link file on closing, and starting the
// program with no shell in between.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "core/shell/accounts.h"
#include "core/shell/order_program.h"
#include "support/book.h"

namespace durafin::shell {
namespace {

namespace fs = std::filesystem;

// Binary read keeps CR LF pairs and the 0xff byte as stored; a file that cannot be opened gives an
// empty string.
std::string bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OrderProgramTest : public ::testing::Test {
protected:
    // The folder name holds a space and non-ASCII text, so every test here runs the link file and
    // the program start through such a path.
    fs::path program_dir() { return b.dir.path() / "委托 程序"; }
    // An executable script that records it ran, in its working directory.
    fs::path make_program(const std::string& name) {
        fs::create_directories(program_dir());
        const fs::path f = program_dir() / name;
        std::ofstream(f) << "#!/bin/sh\necho ran > ran.txt\n";
        // Sets exactly owner read, write and execute, so the script can be started directly.
        fs::permissions(f, fs::perms::owner_all);
        return f;
    }

    test::Book b;
    ScriptedPrompter p;
    OrderPrograms programs{*b.db, p};
};

TEST_F(OrderProgramTest, ClosingWritesTheLinkFileAndKeepsItsLaterLines) {
    const std::int64_t first = programs.add();
    // With no file set, close reports kPathNotSet and returns false; with a set file that does not
    // exist it reports kOrderProgramMissing, and in neither case is a link file written.
    p.expect_message(kPathNotSet);
    EXPECT_FALSE(programs.close(b.dir.path(), b.dir.path() / "demo"));
    programs.set_file(first, program_dir() / "wt.exe");
    // set_file stores the folder with a trailing slash and the file name apart.
    EXPECT_EQ(programs.chosen()->path, program_dir().string() + "/");
    EXPECT_EQ(programs.chosen()->name, "wt.exe");
    p.expect_message(kOrderProgramMissing);
    EXPECT_FALSE(programs.close(b.dir.path(), b.dir.path() / "demo"));
    EXPECT_FALSE(fs::exists(program_dir() / kLinkFile));

    make_program("wt.exe");
    EXPECT_TRUE(programs.close("/安装", "/安装/demo"));
    const fs::path link = program_dir() / kLinkFile;
    EXPECT_EQ(bytes(link), "/\xb0\xb2\xd7\xb0\r\n/\xb0\xb2\xd7\xb0/demo\r\n00:00:00\r\n");  // GBK
    // Exactly owner read and write remain, with no group or other bits.
    EXPECT_EQ(fs::status(link).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Lines after the third belong to the program: a second close replaces only the first three
    // lines and keeps the rest, bare line feed and 0xff byte included.
    std::ofstream(link, std::ios::app | std::ios::binary) << "line 4\n\xff";
    EXPECT_TRUE(programs.close("/x", "/x/user"));
    EXPECT_EQ(bytes(link), "/x\r\n/x/user\r\n00:00:00\r\nline 4\n\xff");
    EXPECT_TRUE(p.all_used());
}

// add makes the new row the chosen one; only choose moves the flag, set_file does not, and exactly
// one row keeps now set.
TEST_F(OrderProgramTest, TheFlagMovesOnlyByAChoice) {
    const std::int64_t a = programs.add();
    const std::int64_t c = programs.add();
    EXPECT_EQ(programs.chosen()->row_id, c);
    programs.choose(a);
    EXPECT_EQ(programs.chosen()->row_id, a);
    programs.set_file(c, "/somewhere/else.bat");
    EXPECT_EQ(programs.chosen()->row_id, a);
    int flagged = 0;
    for (const OrderProgram& r : programs.rows()) flagged += r.now;
    EXPECT_EQ(flagged, 1);
}

TEST_F(OrderProgramTest, AProgramNamedLikeACommandRunsItselfAndNothingElse) {
    const std::int64_t row = programs.add();
    // The name holds a semicolon and a second command; run as one path, the script writes ran.txt
    // and no file named hacked appears.
    const fs::path prog = make_program("x;touch hacked");
    programs.set_file(row, prog);
    std::optional<fs::path> start = programs.program_to_start();
    ASSERT_TRUE(start);
    const pid_t pid = start_program(*start, start->parent_path());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(program_dir() / "ran.txt"));  // in its own folder
    EXPECT_FALSE(fs::exists(program_dir() / "hacked"));
    EXPECT_FALSE(fs::exists("hacked"));
    // a missing program is reported and not started
    fs::remove(prog);
    p.expect_message(kProgramNotFound);
    EXPECT_FALSE(programs.program_to_start());
    EXPECT_EQ(start_program(prog, program_dir()), -1);
}

TEST_F(OrderProgramTest, TheProgramGetsNoPasswordFromTheEnvironment) {
    const std::int64_t row = programs.add();
    const fs::path prog = program_dir() / "env.sh";
    make_program("env.sh");
    // Rewriting the file after make_program keeps the executable permissions it set.
    std::ofstream(prog) << "#!/bin/sh\nenv > env.txt\n";
    programs.set_file(row, prog);
    for (const char* secret : {kPasswordVariable, kNewPasswordVariable, kAccountPasswordVariable})
        setenv(secret, "hush", 1);
    setenv("DURAFIN_TEST_KEPT", "kept", 1);
    const pid_t pid = start_program(prog, program_dir());
    // Unset right after the start so later tests do not inherit them; the child took its
    // environment when it was started, so this does not hide them from it.
    for (const char* v : {kPasswordVariable, kNewPasswordVariable, kAccountPasswordVariable, "DURAFIN_TEST_KEPT"})
        unsetenv(v);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string env = bytes(program_dir() / "env.txt");
    EXPECT_NE(env.find("DURAFIN_TEST_KEPT=kept\n"), std::string::npos);
    EXPECT_EQ(env.find("hush"), std::string::npos) << env;
}

}  // namespace
}  // namespace durafin::shell
