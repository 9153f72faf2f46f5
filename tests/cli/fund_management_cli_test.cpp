// The management views end to end on the demo book: investors under a display choice, an
// account's figures, the address book, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class FundManagementCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", dir.path().string(), "--demo"}).code, 0); }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", dir.path().string(), "--today", "2026-12-12"});
        return run_cli(args);
    }
    TempDir dir;
};

TEST_F(FundManagementCli, InvestorsAccountsAndTheAddressBook) {
    CliResult r = cli({"--json", "fund", "investors", "--choice", "2", "--investor", "zs"});
    ASSERT_EQ(r.code, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["summary"].size(), 4u);
    ASSERT_EQ(j["detail"].size(), 4u);  // the settled pair too
    EXPECT_EQ(j["detail"][3]["INPUT"], -150000);
    EXPECT_EQ(json::parse(cli({"--json", "fund", "investors", "--investor", "zs"}).out)["detail"].size(), 2u);

    r = cli({"--json", "fund", "accounts", "--qsdm", "gtja", "--zjzh", "10086551"});
    ASSERT_EQ(r.code, 0) << r.err;
    j = json::parse(r.out);
    EXPECT_EQ(j["input"], 400000);
    EXPECT_EQ(j["lines"][0], "增值" + std::to_string(j["diff"].get<std::int64_t>()));

    EXPECT_EQ(cli({"fund", "addr", "fill"}).out, "1\n");  // the manager; the investors are listed
    EXPECT_EQ(cli({"fund", "addr", "fill"}).out, "0\n");
    r = cli({"fund", "addr", "list", "--order", "pcpy"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "_row\tPYCODE\tNAME\tYJZ\tPER\tTEL\tTEL2\tPC\tADDR");
}

TEST_F(FundManagementCli, ReportsGoToTheProposedFileTheirOwnFileOrAPdf) {
    CliResult r = cli({"--time", "10:00:00", "fund", "report", "summary"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::filesystem::path file = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(file.filename(), "Rep_for_all2026-12-12.txt");
    EXPECT_EQ(file.parent_path().filename(), "report");
    std::ifstream in(file);
    std::string title;
    std::getline(in, title);
    EXPECT_EQ(title, std::string(37, ' ') + "投资人盈亏总报表");

    const std::string pdf = (dir.path() / "account.pdf").string();
    r = cli({"fund", "report", "account", "--qsdm", "gtja", "--zjzh", "10086551", "--detail", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream p(pdf, std::ios::binary);
    std::string magic(4, ' ');
    p.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    // without a subcommand it is still the ledger's report
    EXPECT_NE(cli({"--yes", "fund", "report"}).out.find("资金进出报告"), std::string::npos);
}

TEST_F(FundManagementCli, UnknownCodesRowsAndChoicesAreUsageErrors) {
    EXPECT_EQ(cli({"fund", "investors", "--choice", "4"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "names", "--code", "nobody"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "delete", "--row", "999"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "copy", "--row", "x"}).code, 2);
}

}  // namespace
}  // namespace durafin::test
