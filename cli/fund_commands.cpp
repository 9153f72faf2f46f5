// "fund …": the fund ledger's commands, as the fund window runs them. Every one opens the
// ledger first (the manager row when missing, and its recalculation). ROW is a `_row`; the
// default is the last row of the ledger.
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/common/numbers.h"
#include "core/common/text_report.h"
#include "core/fund/ledger_report.h"
#include "core/fund/old_ledger.h"

namespace durafin::cli {

namespace {

using tables::Fund2Row;

// Resolves a --from or --row value. Zero means the option was left at its default and gives the
// ledger's last row. Any other number must name an existing row, or an invalid_argument ends the
// command; for example, --from 57 on a ledger without row 57 stops with "基金文件没有第57行".
std::int64_t row_or_last(fund::FundLedger& f, std::int64_t row) {
    if (row != 0) {
        if (f.row(row)) return row;
        throw std::invalid_argument("基金文件没有第" + std::to_string(row) + "行");
    }
    return f.last_row();
}

// The last row of the ledger, read alone; none for an empty ledger.
std::optional<Fund2Row> last_of(fund::FundLedger& f) {
    // A last-row id of zero is read as an empty ledger, so no row is fetched.
    const std::int64_t id = f.last_row();
    return id == 0 ? std::nullopt : f.row(id);
}

// Prints nothing for an empty ledger. Otherwise it prints the last row's date, price and fund, as
// one JSON object with --json or as a tab-separated line.
void print_last(Context& ctx, fund::FundLedger& f) {
    const std::optional<Fund2Row> row = last_of(f);
    if (!row) return;
    const Fund2Row& last = *row;
    if (ctx.options.json) {
        std::cout << nlohmann::json{{"dt", last.dt.iso()}, {"price", last.price}, {"fund", last.fund}}.dump(1) << "\n";
        return;
    }
    std::cout << last.dt.iso() << "\t" << general_format(last.price) << "\t" << general_format(last.fund) << "\n";
}

void report(Context& ctx, std::int64_t from, const std::string& out) {
    // The ledger is opened before the question is asked, so the manager row and its recalculation
    // are in place even when a "no" answer stops the command with Stopped.
    fund::FundLedger& f = ctx.opened_fund();
    shell::Session& s = ctx.session();
    if (!s.prompter().ask(fund::kLedgerReportQuestion)) throw Stopped(fund::kLedgerReportQuestion);
    const std::vector<Fund2Row> rows = fund::ledger_report_rows(f.rows(), row_or_last(f, from));
    const std::vector<std::string> lines = fund::ledger_report_lines(rows, s.clock().now());
    // With --out the lines go only to that file and nothing is printed.
    if (!out.empty()) return write_report(out, lines);
    for (const std::string& line : lines) std::cout << line << "\n";
}

}  // namespace

void add_fund_commands(CLI::App& app, Context& ctx) {
    CLI::App* fund = app.add_subcommand("fund", "基金业绩计算: 基金文件的计算和操作")->require_subcommand(1);
    // Several subcommands bind the same --from value and --out string. Exactly one fund subcommand
    // runs, so only its options fill them, and its callback reads them through the shared pointers
    // after parsing.
    auto from = std::make_shared<std::int64_t>(0);
    auto out = std::make_shared<std::string>();

    CLI::App* recalc = fund->add_subcommand("recalc", "重算基金价格 (从光标行, 并写今天的市场记录)");
    recalc->add_option("--from", *from, "起始行 (_row)");
    recalc->callback([&ctx, from] {
        fund::FundLedger& f = ctx.opened_fund();
        f.recalculate(row_or_last(f, *from));
        // After recalculating from the resolved row, the last row is printed so the new price
        // shows.
        print_last(ctx, f);
    });

    CLI::App* up_calc = fund->add_subcommand("up-calc", "从这一行起重算价格和单位, 打印重算行数和最后的流水号");
    up_calc->add_option("--from", *from, "起始行 (_row)")->required();
    up_calc->callback([&ctx, from] {
        fund::FundLedger& f = ctx.opened_fund();
        const int count = f.up_calc(row_or_last(f, *from));
        const std::optional<Fund2Row> last = last_of(f);
        // Prints the recalculated row count and the last row's num, with 0 as num when the ledger
        // is empty.
        std::cout << count << "\t" << (last ? last->num : 0) << "\n";
    });

    CLI::App* fillnum = fund->add_subcommand("fillnum", "编流水号, 打印最后的号");
    fillnum->add_option("--from", *from, "起始行 (_row)");
    fillnum->callback([&ctx, from] {
        fund::FundLedger& f = ctx.opened_fund();
        std::cout << f.fillnum(row_or_last(f, *from)) << "\n";
    });

    fund->add_subcommand("compress", "压缩文件: 合并连续的市场赢利(或亏损)记录")->callback([&ctx] {
        ctx.opened_fund().compress();
    });
    fund->add_subcommand("fill-names", "补充汉字, 打印补上的名称数")->callback([&ctx] {
        std::cout << ctx.opened_fund().fill_names() << "\n";
    });

    CLI::App* report_cmd = fund->add_subcommand("report", "资金进出报告 (从这一行往下; 最后一行则打印最后一页)");
    report_cmd->add_option("--from", *from, "起始行 (_row)");
    report_cmd->add_option("--out", *out, "写入这个文件 (默认打印到标准输出)");
    // Without a subcommand: the ledger report; the management window's reports are subcommands.
    report_cmd->callback([&ctx, from, out, report_cmd] {
        // This callback also runs when a report subcommand was chosen, so the ledger report is
        // made only when none was.
        if (report_cmd->get_subcommands().empty()) report(ctx, *from, *out);
    });
    add_fund_report_commands(*report_cmd, ctx);

    auto row = std::make_shared<std::int64_t>(0);
    CLI::App* correct = fund->add_subcommand("correct", "校正操作: 使这一市场记录不改变基金价格");
    correct->add_option("--row", *row, "代码为***的行 (_row)")->required();
    correct->callback([&ctx, row] {
        fund::FundLedger& f = ctx.opened_fund();
        // --row is required, but a value of 0 still resolves to the last row through row_or_last.
        f.correct(row_or_last(f, *row));
    });

    auto version = std::make_shared<std::string>("1.2");
    CLI::App* import = fund->add_subcommand("import-old", "拷贝数据: 把旧版fund.db拷贝到基金文件 (现有数据将删除)");
    import->add_option("--old-version", *version, "旧版本号 (默认1.2; 只有1.2拷贝流水号)");
    import->callback([&ctx, version] {
        // Called only to open the ledger as the fund window does; the import itself works on the
        // session's database.
        ctx.opened_fund();
    shell::Session& s = ctx.session();
    std::optional<fund::ImportCount> n = fund::import_old_ledger(s.db(), s.prompter(), s.data_dir(), *version);
    // An empty result counts as the import question having been declined, and ends the command as
    // Stopped.
    if (!n) throw Stopped(fund::kImportQuestion);
    // Prints the copied and skipped counts, tab-separated.
    std::cout << n->copied << "\t" << n->skipped << "\n";
});

fund->add_subcommand("lower", "投资类型改为小写")->callback([&ctx] { ctx.opened_fund().lower(); });
fund->add_subcommand("codes", "代码解释")->callback([&ctx] { ctx.opened_fund().explain_codes(); });
add_fund_money_commands(*fund, ctx);
add_fund_management_commands(*fund, ctx);
add_fund_returns_command(*fund, ctx);
}  // namespace durafin::cli

}  // namespace durafin::cli
