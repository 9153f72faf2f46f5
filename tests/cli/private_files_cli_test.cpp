// What the command-line tool writes holds a private book's figures: reports, pictures and
// the folders made for them are its owner's alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

using PrivateFilesCli = DemoCli;

// Keeps only the permission bits and fails the test if stat fails.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

TEST_F(PrivateFilesCli, ReportsPicturesAndTheirFoldersAreTheOwnersOnly) {
    // Neither out nor out/new exists yet, so each command must create its folders.
    const fs::path out = dir.path() / "out" / "new";
    struct Case {
        std::vector<std::string> args;
        fs::path file;
    } cases[] = {
        {{"--yes", "holdings", "report", "--out", (out / "hold.txt").string()}, out / "hold.txt"},
        {{"--yes", "fund", "report", "--out", (out / "fund.txt").string()}, out / "fund.txt"},
        {{"chart", "perf", "--png", (out / "perf.png").string()}, out / "perf.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        CliResult r = cli(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(mode_of(c.file), 0600u);
    }
    // The folder the commands made is owner-only as well.
    EXPECT_EQ(mode_of(out), 0700u);
}

TEST_F(PrivateFilesCli, DeletingAnActionThatIsNotThereIsRefused) {
    CliResult r = cli({"action", "delete", "--row", "999"});
    EXPECT_EQ(r.code, 1);
    // An action row past the end of the file is refused with exit 1.
    EXPECT_EQ(r.err, "message: 送配文件没有第999行\n");
}

}  // namespace
}  // namespace durafin::test
