// The management views end to end on the demo book: investors under a display choice, an
// account's figures, the address book, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace durafin::test {
namespace {

using nlohmann::json;

class FundManagementCli : public ::testing::Test {
protected:
    // Each test starts from a freshly initialised demo book in its own temporary directory, so no
    // test sees another's writes; a failed init stops the test before its body runs.
    void SetUp() override { ASSERT_EQ(run_cli({"init", dir.path().string(), "--demo"}).code, 0); }
    // Every call gets the same home and a fixed --today, which is why the dated file names and
    // print stamps below can be compared exactly.
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", dir.path().string(), "--today", "2026-12-12"});
        return run_cli(args);
    }
    TempDir dir;
};

TEST_F(FundManagementCli, InvestorsAccountsAndTheAddressBook) {
    // Choice 2 with one investor: four summary lines and four detail rows, the last being zs's
    // withdrawal of 150000.
    CliResult r = cli({"--json", "fund", "investors", "--choice", "2", "--investor", "zs"});
    ASSERT_EQ(r.code, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["summary"].size(), 4u);
    ASSERT_EQ(j["detail"].size(), 4u);  // the settled pair too
    EXPECT_EQ(j["detail"][3]["INPUT"], -150000);
    // Without --choice the same investor shows only two detail rows, so the default view leaves
    // out the settled pair that choice 2 adds.
    EXPECT_EQ(json::parse(cli({"--json", "fund", "investors", "--investor", "zs"}).out)["detail"].size(), 2u);

    r = cli({"--json", "fund", "accounts", "--qsdm", "gtja", "--zjzh", "10086551"});
    ASSERT_EQ(r.code, 0) << r.err;
    j = json::parse(r.out);
    EXPECT_EQ(j["input"], 400000);
    // The first text line is "增值" followed by the JSON diff as a whole number, so the text and
    // JSON figures must agree to the unit.
    EXPECT_EQ(j["lines"][0], "增值" + std::to_string(j["diff"].get<std::int64_t>()));

    EXPECT_EQ(cli({"fund", "addr", "fill"}).out, "1\n");  // the manager; the investors are listed
    // A second fill adds nothing, since the first already made the entry it was missing.
    EXPECT_EQ(cli({"fund", "addr", "fill"}).out, "0\n");
    r = cli({"fund", "addr", "list", "--order", "pcpy"});
    // Only the heading line is compared: tab-separated columns, the row number first.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "_row\tPYCODE\tNAME\tYJZ\tPER\tTEL\tTEL2\tPC\tADDR");
}

TEST_F(FundManagementCli, ReportsGoToTheProposedFileTheirOwnFileOrAPdf) {
    CliResult r = cli({"--time", "10:00:00", "fund", "report", "summary"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The command prints the report path followed by one newline; dropping the last character
    // leaves the path.
    const std::filesystem::path file = r.out.substr(0, r.out.size() - 1);
    // The name is built from the fixed --today date, so it stays stable across runs.
    EXPECT_EQ(file.filename(), "Rep_for_all2026-12-12.txt");
    EXPECT_EQ(file.parent_path().filename(), "report");
    std::ifstream in(file);
    std::string title;
    std::getline(in, title);
    // The title is padded with 37 spaces before the text.
    EXPECT_EQ(title, std::string(37, ' ') + "投资人盈亏总报表");

    const std::string pdf = (dir.path() / "account.pdf").string();
    r = cli({"fund", "report", "account", "--qsdm", "gtja", "--zjzh", "10086551", "--detail", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    // Opened in binary so the first four bytes are read as written; "%PDF" is the PDF file
    // signature.
    std::ifstream p(pdf, std::ios::binary);
    std::string magic(4, ' ');
    p.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    // without a subcommand it is still the ledger's report
    EXPECT_NE(cli({"--yes", "fund", "report"}).out.find("资金进出报告"), std::string::npos);
}

// The account report names the broker as the management window does: an unknown code shows
// "???" after its message. The text report goes whole into its file, whose folder is made.
TEST_F(FundManagementCli, AccountReportNamesTheBrokerAsTheWindowDoes) {
    // Returns the first line holding the broker label with its leading spaces removed, or an empty
    // string, so a missing file or label makes the prefix checks fail instead of throwing.
    auto header = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.find("券商代码:") != std::string::npos) return line.substr(line.find_first_not_of(' '));
        return std::string();
    };
    // Neither "new" nor "folder" exists yet; the report command has to create both.
    const std::filesystem::path known = dir.path() / "new" / "folder" / "known.txt";
    CliResult r = cli({"--time", "10:00:00", "fund", "report", "account", "--qsdm", "gtja", "--zjzh", "10086551",
                       "--out", known.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // A known broker code produces no message on stderr.
    EXPECT_EQ(r.err, "");
    // rfind with position 0 is a starts-with test; the streamed header shows the actual line on
    // failure.
    EXPECT_EQ(header(known).rfind("券商代码:gtja 券商:国泰 资金帐号10086551 打印时间:2026-12-12 10:00:00", 0), 0u)
        << header(known);
    // Exactly one entry in the new folder: only the finished report, with no temporary file left
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(known.parent_path()), {}), 1);  // no part file

    const std::filesystem::path unknown = dir.path() / "unknown.txt";
    r = cli(
        {"--time", "10:00:00", "fund", "report", "account", "--qsdm", "nob", "--zjzh", "1", "--out", unknown.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // An unknown broker code is not an error: the exit code is still 0, the message goes to
    // stderr, and the report is still written.
    EXPECT_EQ(r.err, "message: 找不到券商代码为nob的券商名,需进入设置窗口补充！\n");
    EXPECT_EQ(header(unknown).rfind("券商代码:nob 券商:??? 资金帐号1 打印时间:", 0), 0u) << header(unknown);
}

TEST_F(FundManagementCli, StatementsAndVouchers) {
    // "type mark" prints the stored note of type x, which the statement below reuses as its title.
    EXPECT_EQ(cli({"fund", "type", "mark", "x"}).out, "年超6%提成20%\n");
    const std::filesystem::path brief = dir.path() / "brief.txt";
    // The temporary stream is flushed and closed at the end of this statement, so the brief is
    // complete before the command reads it.
    std::ofstream(brief) << "本季度稳健。\n";
    CliResult r = cli({"--time", "10:00:00", "fund", "report", "statement", "--investor", "zs", "--choice", "2",
                       "--title", "季报", "--brief", brief.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::filesystem::path file = r.out.substr(0, r.out.size() - 1);
    // The statement file is named after the investor's name, not the code zs.
    EXPECT_EQ(file.filename(), "Rep_张三2026-12-12.txt");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(lines[0].find_first_not_of(' ')), "年超6%提成20%季报");
    // The brief's text becomes the last line of the statement.
    EXPECT_EQ(lines.back(), "本季度稳健。");

    // An unsettled withdrawal: the voucher settles it, keeps the settlement and prints nothing.
    r = cli({"table", "append", "fund2", "DT=2026-12-01", "PYCODE=ls", "NAME=李四", "XABC=x", "INPUT=-10000",
             "PRICE=1.3", "UNIT=-7692.31", "B1=s"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string row = r.out.substr(0, r.out.size() - 1);
    r = cli({"--yes", "fund", "report", "voucher", "--row", row});
    // The first voucher request exits 1: it settles the withdrawal but writes no receipt.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("是撤资记录，但未做撤资处理，下面先处理!"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "demo" / "report" / "Receipt_李四2026-12-12.txt"));
    // Once settled, the same request succeeds and prints the receipt path.
    r = cli({"--yes", "fund", "report", "voucher", "--row", row});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream receipt(r.out.substr(0, r.out.size() - 1));
    std::string title;
    std::getline(receipt, title);
    EXPECT_EQ(title.substr(title.find_first_not_of(' ')), "撤资凭证");
    // With --no the same request exits 1.
    EXPECT_EQ(cli({"--no", "fund", "report", "voucher", "--row", row}).code, 1);
}

TEST_F(FundManagementCli, CashInAndOut) {
    CliResult r = cli({"--yes", "cash", "in", "--investor", "zs", "--amount", "10000"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("一个投资记录已经追加!"), std::string::npos);
    r = cli({"--json", "cash", "figures", "--investor", "zs"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The maturity figure is read before the full withdrawal, so the withdrawal row can be checked
    // against it.
    const double all = json::parse(r.out)["maturity"].get<double>();
    EXPECT_EQ(json::parse(r.out)["units_label"], "所持y类型基金数量(股数):");
    r = cli({"--yes", "cash", "out", "--investor", "zs", "--all"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("撤资处理结束,1个撤资记录被处理"), std::string::npos) << r.err;
    // After withdrawing everything, zs has no detail rows left in the default view.
    EXPECT_EQ(json::parse(cli({"--json", "fund", "investors", "--investor", "zs"}).out)["detail"].size(), 0u);
    r = cli({"--json", "table", "dump", "fund2"});
    const json rows = json::parse(r.out);
    // The last ledger row is the withdrawal, paying out exactly the maturity figure read before.
    EXPECT_EQ(rows.back()["INPUT"].get<double>(), -all);

    // An account without a cash row: its message, nothing written.
    const size_t count = rows.size();
    r = cli({"--yes", "cash", "in", "--investor", "ls", "--amount", "5", "--zjzh", "nowhere"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("持仓文件中找不到该帐户的现金记录"), std::string::npos);
    // The row count is unchanged: the refused deposit wrote nothing to the ledger.
    EXPECT_EQ(json::parse(cli({"--json", "table", "dump", "fund2"}).out).size(), count);
    // A new investor: with a name and a type.
    r = cli({"--yes", "cash", "in", "--investor", "zl", "--name", "赵六", "--xabc", "y", "--amount", "800"});
    ASSERT_EQ(r.code, 0) << r.err;
}

TEST_F(FundManagementCli, UnknownCodesRowsAndChoicesAreUsageErrors) {
    // Exit code 2 marks bad arguments, as opposed to 1 for refusals with a message: here a
    // thousands separator, an impossible date, an unknown investor without a name, and a negative
    // amount.
    EXPECT_EQ(cli({"--yes", "cash", "in", "--investor", "zs", "--amount", "1,000"}).code, 2);
    EXPECT_EQ(cli({"--yes", "cash", "in", "--investor", "zs", "--amount", "1", "--date", "2026-02-30"}).code, 2);
    EXPECT_EQ(cli({"--yes", "cash", "in", "--investor", "nobody", "--amount", "1"}).code, 2);
    EXPECT_EQ(cli({"--yes", "cash", "out", "--investor", "zs", "--amount", "-5"}).code, 2);
    EXPECT_EQ(cli({"cash", "figures", "--investor", "nobody"}).code, 2);
    EXPECT_EQ(cli({"fund", "report", "statement", "--investor", "nobody"}).code, 2);
    EXPECT_EQ(cli({"--yes", "fund", "report", "voucher", "--row", "999"}).code, 2);
    // Row 6 exists but belongs to the market, not an investor, so it cannot have a voucher.
    EXPECT_EQ(cli({"--yes", "fund", "report", "voucher", "--row", "6"}).code, 2);  // a market row
    EXPECT_EQ(cli({"fund", "type", "mark", "q"}).code, 2);
    // Choice 4 is outside the investor views this command accepts.
    EXPECT_EQ(cli({"fund", "investors", "--choice", "4"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "names", "--code", "nobody"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "delete", "--row", "999"}).code, 2);
    EXPECT_EQ(cli({"fund", "addr", "copy", "--row", "x"}).code, 2);
}

}  // namespace
}  // namespace durafin::test
