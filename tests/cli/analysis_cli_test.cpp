// The optimisation, the game, the grouping and the statistics end to end on the demo book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class AnalysisCli : public ::testing::Test {
protected:
    // An ASSERT inside SetUp ends the test at once, so no test runs against a missing or half-made
    // installation.
    void SetUp() override { ASSERT_EQ(run_cli({"init", home(), "--demo"}).code, 0); }
    // The installation sits in the subfolder "i", which leaves the temporary folder free for the
    // files that tests write beside it.
    std::string home() const { return (dir.path() / "i").string(); }
    std::string file(const std::string& name) const { return (dir.path() / name).string(); }
    CliResult cli(std::vector<std::string> args) {
        // The global options go in front of the subcommand. The fixed --today makes every call see
        // the same date.
        args.insert(args.begin(), {"--home", home(), "--account", "示范帐户", "--today", "2026-12-12"});
        return run_cli(args);
    }
    // Binary mode keeps any "\r\n" line ends as bytes, which the parameter-file check below
    // compares exactly.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TempDir dir;
};

TEST_F(AnalysisCli, OptimiseTheDemoBook) {
    CliResult r = cli({"--json", "optimise"});
    ASSERT_EQ(r.code, 0) << r.err;
    json out = json::parse(r.out);
    EXPECT_EQ(out["levels"], (json{"100/100/100", "95/115/135", "60/117/174", "58/116/174"}));
    EXPECT_EQ(out["b13_choices"], (json{"0", "0.5", "1"}));
    EXPECT_EQ(out["table"][0][0][0], 1.0 / 16);  // four coins, one shared by all
    // The demo's short futures count against group 1; the computer's row and the moves.
    EXPECT_EQ(out["players"][0], (json{295, -112, 0, 593}));
    EXPECT_EQ(out["computer"], (json{0, 886, 113, 0}));
    EXPECT_EQ(out["ratios"][1], 0.88671875);
    // Each suggested move is the computer's row minus the player's row, e.g. 886 − (−112) = 998
    // and 0 − 295 = −295.
    EXPECT_EQ(out["suggest"], (json{-295, 998, 113, -593}));
    EXPECT_EQ(out["current"]["headers"], (json{"24国债09等", "期指2612等", "等", "美的集团等"}));
    const double total = out["current"]["total"];
    // Each amount is its suggestion taken as thousandths of the current total and rounded by
    // llrint; e.g. −295 gives −0.295 × total.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(out["amounts"][k], std::llrint(out["suggest"][k].get<int>() * total * 0.001)) << k;
}

TEST_F(AnalysisCli, OptimiseBoxesAndParameterFiles) {
    const std::string prd = file("mine.prd");
    // Every prediction parameter is given on the command line, and --save writes the whole set to
    // mine.prd.
    CliResult r = cli({"--json", "optimise", "--e0", "103", "--e", "120,100,100", "--d", "10,30,30", "--corr", "0,0",
                       "--cost", "0.5,0,0", "--margin", "50,100,100", "--p1", "1,0,0,1", "--save", prd});
    ASSERT_EQ(r.code, 0) << r.err;
    json out = json::parse(r.out);
    EXPECT_EQ(out["corr"], (json{{"b12", "0"}, {"b23", "0"}, {"b13", "-1"}}));  // the lowest offered
    EXPECT_EQ(out["players"][0], (json{500, 0, 0, 500}));
    // The saved file holds one value per line, each ended by CRLF, and includes the values given
    // above, such as 103 and 120.
    EXPECT_EQ(read(prd),
              "100\r\n100\r\n100\r\n100\r\n103\r\n120\r\n100\r\n100\r\n0\r\n10\r\n30\r\n30\r\n0\r\n0.5\r\n"
              "0\r\n0\r\n100\r\n50\r\n100\r\n100\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n");
    // Loading the saved file with the same --p1 must give the same computer row, so the file
    // carries everything the optimisation used.
    CliResult again = cli({"--json", "optimise", "--prd", prd, "--p1", "1,0,0,1"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(json::parse(again.out)["computer"], out["computer"]);

    // Bad input: usage errors, nothing written.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--ini", "x,100,100"},
                                         {"--corr", "1,-1,0"},
                                         {"--corr", "0.3,0"},
                                         {"--margin", "0,100,100"},
                                         {"--cost", "-1,0,0"},
                                         {"--p1", "1,2,3"},
                                         {"--e", "100,100"}}) {
        // Each bad option set gets the subcommand in front and --save behind. Exit code 2 with no
        // file written shows that arguments are checked before anything is saved.
        bad.insert(bad.begin(), "optimise");
        bad.insert(bad.end(), {"--save", file("bad.prd")});
        EXPECT_EQ(cli(bad).code, 2) << bad[1];
        EXPECT_FALSE(std::filesystem::exists(file("bad.prd")));
    }
    // A deviation not below its expectation, a faulty file, no positive allocation: stops.
    CliResult dev = cli({"optimise", "--e", "50,100,100", "--d", "50,10,10"});
    EXPECT_EQ(dev.code, 1);
    EXPECT_EQ(dev.err, "message: 上下偏差不得超过未来期望!\n");
    // The file has only two lines, fewer than a parameter file holds, so loading it fails and the
    // message names the file.
    std::ofstream(file("short.prd")) << "100\n100\n";
    CliResult faulty = cli({"optimise", "--prd", file("short.prd")});
    EXPECT_EQ(faulty.code, 1);
    EXPECT_EQ(faulty.err, "message: 参数文件short.prd不能读取或格式不对，参数未改变。\n");
    CliResult none = cli({"optimise", "--e0", "0", "--e", "100,100,100", "--d", "99,99,99", "--margin", "10,10,10"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "message: 找不到使各种结果下资金都为正的投资比例，请检查预测参数。\n");
}

TEST_F(AnalysisCli, Normalise) {
    // The four weights sum to 16, so each unit is 1000/16 = 62.5 thousandths. That gives 62.5 → 62
    // and 13 × 62.5 = 812.5 → 812, a total of 998 rather than 1000.
    CliResult r = cli({"--json", "optimise", "normalise", "1,1,1,13"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), (json{62, 62, 62, 812}));
    // All-zero weights give nothing to scale by. The command stops with exit 1 and an empty
    // message.
    CliResult zero = cli({"optimise", "normalise", "0,0,0,0"});
    EXPECT_EQ(zero.code, 1);
    EXPECT_EQ(zero.err, "message: \n");
    // A weight that is not a number is a usage error, not a stop.
    EXPECT_EQ(cli({"optimise", "normalise", "1,x,0,0"}).code, 2);
}

TEST_F(AnalysisCli, SimulateAGame) {
    const std::string png = file("game.png");
    // The seed fixes the random moves, and --png writes the charts.
    CliResult r = cli({"--json", "simulate", "--seed", "7", "--turns", "200", "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    json out = json::parse(r.out);
    EXPECT_EQ(out["turns"], 200);
    // There is one level per turn, while each wealth and index series has one more entry (201),
    // the starting value of 100 included.
    EXPECT_EQ(out["levels"].size(), 200u);
    // The computer plays the ratios it computed, while player 2 splits evenly in quarters.
    EXPECT_EQ(out["allocations"]["电 脑"], out["ratios"]);
    EXPECT_EQ(out["allocations"]["玩家2"], (json{0.25, 0.25, 0.25, 0.25}));
    for (const char* name : {"电 脑", "玩家1", "玩家2", "玩家3"}) {
        EXPECT_EQ(out["wealth"][name].size(), 201u);
        EXPECT_EQ(out["wealth"][name][0], 100);
    }
    EXPECT_EQ(out["index"]["证券 1"].size(), 201u);
    EXPECT_EQ(out["ranking"].size(), 4u);
    // The same seed plays the same game.
    EXPECT_EQ(json::parse(cli({"--json", "simulate", "--seed", "7", "--turns", "200"}).out), out);
    // Both charts stacked: a PNG of 650 × 470.
    const std::string head = read(png).substr(0, 24);
    EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Reads four bytes as a big-endian unsigned number, the way PNG stores the image size.
    auto be32 = [&head](size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    // The width is at byte 16 and the height at byte 20 of the file.
    EXPECT_EQ(be32(16), 650u);
    EXPECT_EQ(be32(20), 470u);

    // With --target and no --turns, the game either reaches the target or runs to 1000 turns, as
    // the next check allows.
    CliResult target = cli({"--json", "simulate", "--seed", "3", "--target", "10000", "--linear"});
    ASSERT_EQ(target.code, 0) << target.err;
    json t = json::parse(target.out);
    double best = 0;
    for (auto& [name, values] : t["wealth"].items()) best = std::max(best, values.back().get<double>());
    EXPECT_TRUE(best >= 10000 || t["turns"] == 1000);
    // The first two reject 5 and 1001 turns and the third rejects a non-integer count. The fourth
    // rejects a target of 5000, and the fifth rejects --turns and --target given together.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--turns", "5"},
                                         {"--turns", "1001"},
                                         {"--turns", "1e2"},
                                         {"--target", "5000"},
                                         {"--turns", "10", "--target", "10000"}}) {
        bad.insert(bad.begin(), "simulate");
        EXPECT_EQ(cli(bad).code, 2) << bad[1] << " " << bad[2];
    }
}

TEST_F(AnalysisCli, GroupTables) {
    CliResult list = cli({"--json", "group", "list"});
    ASSERT_EQ(list.code, 0) << list.err;
    json before = json::parse(list.out);
    // Each listed row carries its position under "_row" beside the table's columns.
    EXPECT_EQ(before["groups"][0], (json{{"_row", 1}, {"Group", 0}, {"Code", "xj"}, {"Name", "现金"}, {"Lx", "xj"}}));
    EXPECT_EQ(before["devision"].size(), 7u);
    // Bad group numbers and a No leave both tables as they were.
    EXPECT_EQ(cli({"group", "set", "--code", "600036", "--group", "4"}).code, 2);
    EXPECT_EQ(cli({"group", "set", "--lx", "zz", "--group", "1"}).code, 2);
    // --no answers the confirmation with no, which stops the apply with exit 1.
    CliResult no = cli({"--no", "group", "apply"});
    EXPECT_EQ(no.code, 1);
    EXPECT_EQ(json::parse(cli({"--json", "group", "list"}).out), before);
    // set only records the new group for type "a", and apply with --yes writes it into the groups
    // table.
    CliResult set = cli({"--json", "group", "set", "--lx", "a", "--group", "2"});
    ASSERT_EQ(set.code, 0) << set.err;
    CliResult yes = cli({"--json", "--yes", "group", "apply"});
    ASSERT_EQ(yes.code, 0) << yes.err;
    const json applied = json::parse(yes.out);  // kept alive for the loop over its member
    for (const json& g : applied["groups"])
        if (g["Lx"] == "a") {
            EXPECT_EQ(g["Group"], 2) << g["Code"];
        }
}

TEST_F(AnalysisCli, StatsAndTheirReport) {
    CliResult r = cli({"--json", "stats", "--kind", "0", "--content", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    json out = json::parse(r.out);
    // The last grid row, coded "zzz", holds the totals.
    const json& last = out["grid"].back();
    EXPECT_EQ(last["代码"], "zzz");  // the totals in the grid, not in the chart
    EXPECT_EQ(out["chart"]["title"], "投资比例条形图");
    // The chart has two labels fewer than the grid has rows, so the totals row is among the rows
    // left out.
    EXPECT_EQ(out["chart"]["labels"].size(), out["grid"].size() - 2);
    EXPECT_EQ(out["chart"]["series"][1]["title"], "折扣百分比");
    // Kind 3 prints a grid but no chart, which appears as JSON null.
    EXPECT_EQ(json::parse(cli({"--json", "stats", "--kind", "3"}).out)["chart"], nullptr);
    EXPECT_EQ(cli({"stats", "--kind", "4"}).code, 2);

    const std::string report = file("report.txt");
    // --yes confirms the printing, and --out sends the report to a file.
    CliResult printed = cli({"--yes", "stats", "report", "--kind", "2", "--from", "1", "--out", report});
    ASSERT_EQ(printed.code, 0) << printed.err;
    const std::string text = read(report);
    EXPECT_NE(text.find("历史记录--显示种类:成交历史(按日期); 内容和方式:按资产类型统计"), std::string::npos);
    EXPECT_NE(text.find("第1页， 共"), std::string::npos);
    // Content 0 (detailed records) is refused for a report, with exit 1.
    CliResult detail = cli({"--yes", "stats", "report", "--content", "0"});
    EXPECT_EQ(detail.code, 1);
    EXPECT_EQ(detail.err, "message: 打印详细记录请进入手工编辑窗口！\n");
    // The tr2 dump taken before a declined report must equal the one taken after, and no report
    // file may appear.
    const std::string before = cli({"--json", "table", "dump", "tr2"}).out;
    CliResult no = cli({"--no", "stats", "report", "--out", file("no.txt")});
    EXPECT_EQ(no.code, 1);
    EXPECT_FALSE(std::filesystem::exists(file("no.txt")));
    EXPECT_EQ(cli({"--json", "table", "dump", "tr2"}).out, before);
    // A start page of 999 is rejected as a usage error.
    EXPECT_EQ(cli({"--yes", "stats", "report", "--from", "999"}).code, 2);
}

// Every distinct choice (the profit type counts only for kind 1, the content only below
// kind 2) prints, as text and as JSON, exactly what the reviewed files hold.
TEST_F(AnalysisCli, StatsPrintEveryChoiceAsReviewed) {
    for (const char* format : {"text", "json"}) {
        std::string printed;
        // Kinds 0 and 1 take four contents each, and kind 1 also takes four profit types. That
        // makes 4 + 16 + 1 + 1 = 22 runs per format.
        for (int kind = 0; kind < 4; ++kind)
            for (int content = 0; content < (kind < 2 ? 4 : 1); ++content)
                for (int profit = 0; profit < (kind == 1 ? 4 : 1); ++profit) {
                    const std::vector<std::string> choice = {"stats",
                                                             "--kind",
                                                             std::to_string(kind),
                                                             "--content",
                                                             std::to_string(content),
                                                             "--profit",
                                                             std::to_string(profit)};
                    std::vector<std::string> args = choice;
                    if (format == std::string("json")) args.insert(args.begin(), "--json");
                    const CliResult r = cli(args);
                    ASSERT_EQ(r.code, 0) << r.err;
                    EXPECT_EQ(r.err, "");
                    // A header line before each output lets the expected file show which choice
                    // printed what.
                    printed += "== stats --kind " + choice[2] + " --content " + choice[4] + " --profit " + choice[6] +
                               "\n" + r.out;
                }
        // DURAFIN_CLI_TEST_DIR is the test source folder, given by the build, where the expected
        // outputs are kept.
        EXPECT_EQ(printed, read(std::string(DURAFIN_CLI_TEST_DIR) + "/expected/stats_" + format + ".txt")) << format;
    }
}

}  // namespace
}  // namespace durafin::test
