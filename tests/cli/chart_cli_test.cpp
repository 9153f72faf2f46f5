// The performance chart and the index settings end to end on the demo book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

using ChartCli = DemoCli;

TEST_F(ChartCli, PerfShowsTheViewTheBoxesAndThePicture) {
    const std::string png = (dir.path() / "perf.png").string();
    CliResult r = cli({"--json", "chart", "perf", "--start", "all", "--line", "1", "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    json out = json::parse(r.out);
    EXPECT_EQ(out["s"], 1);
    EXPECT_EQ(out["f"], 1);
    EXPECT_EQ(out["b"], 1);
    EXPECT_EQ(out["line"], 1);
    EXPECT_EQ(out["s1name"], "深证成指");
    EXPECT_EQ(out["boxes"]["fund"][1], "1,150,568.00");  // the last total of the demo ledger
    // The first primitive is a rectangle outlined and filled in the same colour, from the origin
    // to 649 by 377.
    EXPECT_EQ(out["primitives"][0], (json{{"kind", "rect"},
                                          {"color", "#008080"},
                                          {"fill", "#008080"},
                                          {"x1", 0},
                                          {"y1", 0},
                                          {"x2", 649},
                                          {"y2", 377}}));
    // The file must begin with the eight-byte PNG signature; reading in binary keeps its CR, LF
    // and 0x1a bytes as they are.
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");

    // a rejected date box: its message, the command goes on, and the box's text is kept
    CliResult bad = cli({"chart", "perf", "--date", "2026-02-30", "--step", "stretch"});
    // 2026-02-30 names no real day, since February has at most 29, yet the command still exits 0.
    EXPECT_EQ(bad.code, 0);
    EXPECT_EQ(bad.err, "message: 日期格式错误，请修改!\nmessage: 到此为止！\n");
    // The parameter row named startp holds the rejected text exactly as typed.
    json kept = json::parse(cli({"--json", "table", "dump", "parameter", "--where", "NAME=startp"}).out);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["PARA"], "2026-02-30");
    // An unknown --step value is a usage error, exit code 2, unlike the rejected date.
    EXPECT_EQ(cli({"chart", "perf", "--step", "sideways"}).code, 2);
}

TEST_F(ChartCli, SettingsChangeTheIndexNamesAndCodes) {
    // Without options the command prints one line per index: its name, a tab, then its code.
    EXPECT_EQ(cli({"chart", "settings"}).out, "深证成指\t399001\n上证指数\t699001\n");
    // Only the first index is changed; the JSON answer still carries the second index's name and
    // code as before.
    CliResult changed = cli({"--json", "chart", "settings", "--s1name", "沪深300", "--s1code", "399300"});
    ASSERT_EQ(changed.code, 0) << changed.err;
    EXPECT_EQ(json::parse(changed.out),
              (json{{"s1name", "沪深300"}, {"s1code", "399300"}, {"s2name", "上证指数"}, {"s2code", "699001"}}));
}

}  // namespace
}  // namespace durafin::test
