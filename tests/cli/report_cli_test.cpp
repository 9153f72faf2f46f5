// "report year" end to end on the demo book: the JSON it prints, the printed report's tie line,
// and a year that is not one refused as a usage error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class ReportCli : public DemoCli {
protected:
    // Unlike DemoCli::cli, each call sets its own --today.
    CliResult at(const std::string& today, std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home(), "--account", "示范帐户", "--today", today});
        return run_cli(args);
    }
};

TEST_F(ReportCli, YearReportAsJsonHasEveryFigureAndTies) {
    // A recalculation dated 2025-12-31 records the valuation that the 2026 report uses as its
    // opening day.
    ASSERT_EQ(at("2025-12-31", {"recalc"}).code, 0);
    const CliResult r = at("2026-12-12", {"--json", "report", "year", "--year", "2026"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["year"], 2026);
    EXPECT_EQ(j["opening_day"], "2025-12-31");
    EXPECT_EQ(j["closing_day"], "2026-12-12");
    ASSERT_FALSE(j["accounts"].empty());
    std::vector<json> all(j["accounts"].begin(), j["accounts"].end());
    all.push_back(j["total"]);
    for (const json& f : all) {
        for (const char* key : {"opening", "closing", "money_in", "money_out", "realised", "unrealised", "dividends",
                                "dividend_tax", "interest", "fees", "other"}) {
            EXPECT_TRUE(f[key].is_number()) << key;
        }
        // An IRR is left null exactly when a note explains why.
        EXPECT_EQ(f["irr"].is_null(), !f["irr_note"].get<std::string>().empty());
        EXPECT_TRUE(f["lots"].is_array());
        // Opening plus every movement of the year must give the closing value, within half a cent.
        const double tied = f["opening"].get<double>() + f["money_in"].get<double>() - f["money_out"].get<double>() +
                            f["realised"].get<double>() + f["unrealised"].get<double>() + f["dividends"].get<double>() -
                            f["dividend_tax"].get<double>() + f["interest"].get<double>() - f["fees"].get<double>() +
                            f["other"].get<double>();
        EXPECT_NEAR(tied, f["closing"].get<double>(), 0.005);
    }
    // Account entries carry their qsdm, but the total has no zjzh.
    EXPECT_TRUE(j["accounts"][0]["qsdm"].is_string());
    EXPECT_FALSE(j["total"].contains("zjzh"));
}

TEST_F(ReportCli, YearReportPrintsTheTieLineAndSavesTheText) {
    const CliResult printed = at("2026-12-12", {"report", "year", "--year", "2026"});
    ASSERT_EQ(printed.code, 0) << printed.err;
    EXPECT_NE(printed.out.find("2026年度收益报告"), std::string::npos);
    // Without a prior valuation at the year's start, the opening is valued on the closing day.
    EXPECT_NE(printed.out.find("期初按2026-12-12估值"), std::string::npos);
    EXPECT_NE(printed.out.find("核对: "), std::string::npos);
    const std::string file = (dir.path() / "year.txt").string();
    const CliResult saved = at("2026-12-12", {"report", "year", "--year", "2026", "--out", file});
    ASSERT_EQ(saved.code, 0) << saved.err;
    // With --out, stdout holds only the saved file's path.
    EXPECT_EQ(saved.out, file + "\n");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ReportCli, BadYearIsAUsageError) {
    // A year that is not four digits is a usage error with exit 2.
    for (const char* year : {"abc", "26", "20260"}) {
        const CliResult r = at("2026-12-12", {"report", "year", "--year", year});
        EXPECT_EQ(r.code, 2) << year;
        EXPECT_FALSE(r.err.empty()) << year;
    }
    // 2024 is well formed but has no valuation record, so it fails with exit 1.
    const CliResult r = at("2026-12-12", {"report", "year", "--year", "2024"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("没有持仓估值记录"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace durafin::test
