// The modules: durafin-cli itself loads neither Qt nor pxlib, and a command that draws or
// reads a Paradox table without its module (or with a broken one) stops with a message and
// exit code 4, writing nothing. The pictures, reports and imports made with the modules are
// checked by the tests of their commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

extern "C" {
#include <paradox.h>
}

#include "cli/run_cli.h"
#include "support/paradox_writer.h"

namespace durafin::test {
namespace {

namespace fs = std::filesystem;

// What ldd lists for the program.
std::string linked_libraries() {
    FILE* p = popen(("ldd '" + std::string(DURAFIN_CLI) + "'").c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p) return "";
    std::string libs;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) libs.append(buf.data(), n);
    EXPECT_EQ(pclose(p), 0);
    return libs;
}

TEST(DrawModuleCli, TheProgramLinksNoQtLibrary) {
    const std::string libs = linked_libraries();
    EXPECT_NE(libs.find("libc.so"), std::string::npos) << libs;
    EXPECT_EQ(libs.find("libQt"), std::string::npos) << libs;
}

TEST(ParadoxModuleCli, TheProgramLinksNeitherPxlibNorTheLibrariesItBrings) {
    const std::string libs = linked_libraries();
    for (const char* lib : {"libpx.", "libgsf", "libglib", "libgio", "libxml2", "libicu"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " in\n" << libs;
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

using DrawingCli = DemoCli;

// A file the module cannot write: the module's message reaches the program, which stops with
// exit code 4.
TEST_F(DrawingCli, AFileTheModuleCannotWriteStopsWithItsMessage) {
    for (const DrawingCase& c : kDrawing) {
        const fs::path out = dir.path() / "missing" / "out";
        std::vector<std::string> args = c.args;
        args.push_back(out.string());
        CliResult r = cli(args);
        EXPECT_EQ(r.code, 4) << args[0];
        const std::string what = c.args.back() == "--pdf" ? "无法写入PDF文件" : "无法写入图像文件";
        EXPECT_NE(r.err.find("message: " + what + out.string() + "\n"), std::string::npos) << r.err;
    }
}

TEST_F(LonelyCli, AParadoxImportWithoutItsModuleStopsAndWritesNothing) {
    CliResult login = lonely({"login"});
    ASSERT_EQ(login.code, 0) << login.err;
    const fs::path data = login.out.substr(0, login.out.find('\n'));
    write_paradox(data / "fund.db", {{"DT", pxfDate, 4}, {"PYCODE", pxfAlpha, 6}, {"INPUT", pxfNumber, 8}},
                  {{Date(2010, 3, 2), std::string("zs"), 5000.0}});
    std::ofstream(data / "fund.px") << "";
    const std::string ledger = lonely({"--json", "table", "dump", "fund2"}).out;
    ASSERT_NE(ledger, "[]\n");

    const fs::path lib = dir.path() / "prefix" / "lib" / "durafin";
    CliResult missing = lonely({"--yes", "fund", "import-old"});
    EXPECT_EQ(missing.code, 4);
    const std::string places = (dir.path() / "prefix" / "bin" / "libdurafin_paradox.so").string() + " 或 " +
                               (lib / "libdurafin_paradox.so").string();
    EXPECT_NE(missing.err.find("message: 找不到Paradox读取模块 (读取旧版的Paradox表需要它): " + places + "\n"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(lonely({"--json", "table", "dump", "fund2"}).out, ledger);

    fs::create_directories(lib);
    std::ofstream(lib / "libdurafin_paradox.so") << "no module";
    CliResult broken = lonely({"--yes", "fund", "import-old"});
    EXPECT_EQ(broken.code, 4);
    EXPECT_NE(broken.err.find("message: 无法载入Paradox读取模块" + (lib / "libdurafin_paradox.so").string() + ": "),
              std::string::npos)
        << broken.err;
    EXPECT_EQ(lonely({"--json", "table", "dump", "fund2"}).out, ledger);

    // Beside the program, the built module reads the table in.
    fs::copy_file(fs::path(DURAFIN_CLI).parent_path() / "libdurafin_paradox.so",
                  dir.path() / "prefix" / "bin" / "libdurafin_paradox.so");
    CliResult read = lonely({"--yes", "fund", "import-old"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "1\t0\n");
}

}  // namespace
}  // namespace durafin::test
