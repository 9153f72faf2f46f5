// The drawing module: durafin-cli itself loads no Qt library, and a command that draws
// without its module (or with a broken one) stops with a message and exit code 4, writing
// nothing. The pictures and reports made with the module are checked by the tests of
// their commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

TEST(DrawModuleCli, TheProgramLinksNoQtLibrary) {
    FILE* p = popen(("ldd '" + std::string(DURAFIN_CLI) + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string libs;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) libs.append(buf.data(), n);
    ASSERT_EQ(pclose(p), 0);
    EXPECT_NE(libs.find("libsqlite3"), std::string::npos) << libs;
    EXPECT_EQ(libs.find("libQt"), std::string::npos) << libs;
}

// A copy of the program in bin/ of a folder of its own, so that its module is not found
// beside it nor in lib/durafin/.
class LonelyCli : public DemoCli {
protected:
    void SetUp() override {
        DemoCli::SetUp();
        fs::create_directories(dir.path() / "prefix" / "bin");
        fs::copy_file(DURAFIN_CLI, program());
    }
    std::string program() const { return (dir.path() / "prefix" / "bin" / "durafin-cli").string(); }
    CliResult lonely(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home(), "--account", "示范帐户", "--today", "2026-12-12"});
        return run_cli(args, program());
    }
};

struct DrawingCase {
    std::vector<std::string> args;  // the file to write is appended
};

const DrawingCase kDrawing[] = {
    {{"chart", "perf", "--png"}},
    {{"simulate", "--seed", "7", "--turns", "20", "--png"}},
    {{"fund", "report", "account", "--qsdm", "gtja", "--zjzh", "10086551", "--pdf"}},
};

TEST_F(LonelyCli, ADrawingCommandWithoutItsModuleStopsAndWritesNothing) {
    const fs::path lib = dir.path() / "prefix" / "lib" / "durafin";
    for (const DrawingCase& c : kDrawing) {
        const fs::path out = dir.path() / "out";
        std::vector<std::string> args = c.args;
        args.push_back(out.string());
        CliResult r = lonely(args);
        EXPECT_EQ(r.code, 4) << args[0];
        const std::string places = (dir.path() / "prefix" / "bin" / "libdurafin_draw.so").string() + " 或 " +
                                   (lib / "libdurafin_draw.so").string();
        EXPECT_NE(r.err.find("message: 找不到绘图模块 (画PNG图和写PDF报告需要它): " + places + "\n"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(out)) << args[0];
    }
    // A file that is no module: named with the loader's reason.
    fs::create_directories(lib);
    std::ofstream(lib / "libdurafin_draw.so") << "no module";
    CliResult r = lonely({"chart", "perf", "--png", (dir.path() / "out").string()});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("message: 无法载入绘图模块" + (lib / "libdurafin_draw.so").string() + ": "), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
    // A command that draws nothing needs no module.
    EXPECT_EQ(lonely({"login"}).code, 0);
}

}  // namespace
}  // namespace durafin::test
