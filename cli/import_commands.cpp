// "import trades" and "reconcile": a broker's trade record booked into a fund account, and
// compared with the book without writing.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/broker/booking.h"
#include "core/broker/reconcile.h"
#include "core/broker/statement.h"
#include "core/broker/trade_record.h"
#include "core/common/numbers.h"

namespace durafin::cli {

namespace {

using nlohmann::json;

// Arguments shared in shape by "import trades", "import statement" and "reconcile". Each command
// gets its own instance. reconcile reads only the file, `qsdm` and `zjzh`.
struct ImportArgs {
    std::string file;
    broker::ImportOptions options;
};

// All three commands require FILE, --qsdm and --zjzh, so CLI11 refuses a missing one before any
// callback runs.
void add_account_options(CLI::App* cmd, ImportArgs& a) {
    cmd->add_option("FILE", a.file, "交割单文件 (文本, .xlsx 或 .xls)")->required();
    cmd->add_option("--qsdm", a.options.qsdm, "券商代码")->required();
    cmd->add_option("--zjzh", a.options.zjzh, "资金帐号")->required();
}

// An absent figure becomes JSON null rather than 0, so "not in the file" and zero stay distinct.
json optional_number(const std::optional<double>& x) { return x ? json(*x) : json(nullptr); }

json row_json(const broker::ImportedRow& r) {
    return {{"line", r.line},
            {"action", r.action},
            {"code", r.code},
            {"outcome", broker::outcome_caption(r.outcome)},
            {"wth", r.wth},
            {"quantity", optional_number(r.quantity)},
            {"price", optional_number(r.price)},
            {"cash", optional_number(r.cash)},
            {"note", r.note}};
}

// Text counterpart of `optional_number`: an absent figure leaves an empty cell, so the tab columns
// still line up.
std::string figure(const std::optional<double>& x) { return x ? general_format(*x) : ""; }

// A tab-separated table with one line per file row. In a dry run it is headed by a preview marker,
// and it ends with one summary line of the five counts.
void print_import(const broker::ImportResult& r, bool dry_run) {
    std::cout << (dry_run ? "预览 (未写入)\n" : "") << "行\t业务\t代码\t数量\t价格\t金额\t结果\t委托号\t说明\n";
    for (const broker::ImportedRow& row : r.rows)
        std::cout << row.line << "\t" << row.action << "\t" << row.code << "\t" << figure(row.quantity) << "\t"
                  << figure(row.price) << "\t" << figure(row.cash) << "\t" << broker::outcome_caption(row.outcome)
                  << "\t" << row.wth << "\t" << row.note << "\n";
    std::cout << "新成交 " << r.booked << ", 确认委托 " << r.confirmed << ", 已记过 " << r.skipped << ", 资金变动 "
              << r.cash_rows << ", 未知业务 " << r.unknown << "\n";
}

// Reads the file before logging in (a bad file writes nothing), then books it.
template <class File>
void import_file(Context& ctx, const ImportArgs& a, File (*read)(const std::string&)) {
    const File file = read(a.file);
    shell::Session& s = ctx.session();
    // The importer works on the session's database, lookups, stock prices, holdings and clock.
    // With `dry_run` set in the options, the result is only a preview.
    broker::Importer importer(s.db(), s.lookups(), s.stocks(), s.holdings(), s.clock());
    broker::ImportResult r;
    try {
        r = importer.run(file, a.options);
    } catch (const broker::ImportRefused& e) {
        s.prompter().inform(e.what());
        throw Stopped(e.what());
    }
    // Returns the void result of `print_import`, so text output ends here. JSON output repeats the
    // counts and lists every row.
    if (!ctx.options.json) return print_import(r, a.options.dry_run);
    json rows = json::array();
    for (const broker::ImportedRow& row : r.rows) rows.push_back(row_json(row));
    std::cout << json_text({{"booked", r.booked},
                            {"confirmed", r.confirmed},
                            {"skipped", r.skipped},
                            {"cash_rows", r.cash_rows},
                            {"unknown", r.unknown},
                            {"rows", rows}})
              << "\n";
}

// `line` is null when the gap carries no file line. The direction is written as the buy or sell
// caption.
json gap_json(const broker::TradeGap& g) {
    return {{"line", g.line ? json(*g.line) : json(nullptr)}, {"date", g.date.iso()},   {"code", g.code},
            {"direction", g.buy ? "买入" : "卖出"},           {"quantity", g.quantity}, {"price", g.price}};
}

// A break is either of cash or of one stock's shares. The four figures are passed through as they
// are.
json break_json(const broker::BalanceBreak& b) {
    return {{"line", b.line},     {"kind", b.kind == broker::BalanceBreak::Kind::Cash ? "资金" : "股份"},
            {"code", b.code},     {"previous", b.previous},
            {"change", b.change}, {"expected", b.expected},
            {"found", b.found}};
}

// Builds four arrays and the cash pair. The file side of cash and of each position is null when
// the file gives none.
json reconciliation_json(const broker::Reconciliation& r) {
    json in_book = json::array(), in_file = json::array(), breaks = json::array(), positions = json::array();
    for (const broker::TradeGap& g : r.missing_in_book) in_book.push_back(gap_json(g));
    for (const broker::TradeGap& g : r.missing_in_file) in_file.push_back(gap_json(g));
    for (const broker::BalanceBreak& b : r.balance_breaks) breaks.push_back(break_json(b));
    for (const broker::PositionCheck& p : r.positions)
        positions.push_back({{"code", p.code}, {"file", optional_number(p.file)}, {"book", p.book}});
    return {{"missing_in_book", in_book},
            {"missing_in_file", in_file},
            {"balance_breaks", breaks},
            {"cash", {{"file", optional_number(r.file_cash)}, {"book", r.book_cash}}},
            {"positions", positions}};
}

// Prints the title with the count, then one line per gap. The line number cell is left empty when
// the gap has none.
void print_gaps(const char* title, const std::vector<broker::TradeGap>& gaps) {
    std::cout << title << ": " << gaps.size() << "\n";
    for (const broker::TradeGap& g : gaps)
        std::cout << (g.line ? "第" + std::to_string(*g.line) + "行\t" : "\t") << g.date.iso() << "\t" << g.code << "\t"
                  << (g.buy ? "买入" : "卖出") << "\t" << general_format(g.quantity) << "\t" << general_format(g.price)
                  << "\n";
}

void print_reconciliation(const broker::Reconciliation& r) {
    print_gaps("文件有而帐上没有的成交", r.missing_in_book);
    print_gaps("帐上有而文件没有的成交", r.missing_in_file);
    std::cout << "余额不连续的行: " << r.balance_breaks.size() << "\n";
    // Only share breaks show the stock code. All figures here use two decimals.
    for (const broker::BalanceBreak& b : r.balance_breaks)
        std::cout << "第" << b.line << "行\t"
                  << (b.kind == broker::BalanceBreak::Kind::Cash ? "资金" : "股份 " + b.code) << "\t上行余额 "
                  << fixed(b.previous, 2) << "\t变动 " << fixed(b.change, 2) << "\t应为 " << fixed(b.expected, 2)
                  << "\t文件写 " << fixed(b.found, 2) << "\n";
    // "无" is printed when the file carries no cash balance.
    std::cout << "资金余额: 文件 " << (r.file_cash ? fixed(*r.file_cash, 2) : "无") << "\t帐上 "
              << fixed(r.book_cash, 2) << "\n";
    std::cout << "持仓:\n";
    // A position absent from the file prints "无记录". A disagreement is marked at the end of its
    // line.
    for (const broker::PositionCheck& p : r.positions)
        std::cout << p.code << "\t文件 " << (p.file ? general_format(*p.file) : "无记录") << "\t帐上 "
                  << general_format(p.book) << (p.agrees() ? "" : "\t不符") << "\n";
    // The overall verdict, taken from `r.agrees()`, is always the last line.
    std::cout << (r.agrees() ? "一致" : "有差异") << "\n";
}

// Here a position missing from the file is printed as 0. The trade-file report above prints "无记录"
// instead.
void print_statement_reconciliation(const broker::StatementReconciliation& r) {
    std::cout << "结算单平衡: 应为 " << fixed(r.balance.expected, 2) << "\t期末结存 " << fixed(r.balance.found, 2)
              << (r.balance.holds ? "\t平衡" : "\t不平衡") << "\n";
    std::cout << "期末结存: 文件 " << (r.file_closing ? fixed(*r.file_closing, 2) : "无") << "\t帐上现金 "
              << fixed(r.book_cash, 2) << "\n";
    std::cout << "客户权益: 文件 " << (r.file_equity ? fixed(*r.file_equity, 2) : "无") << "\t帐上 "
              << fixed(r.book_equity, 2) << "\n";
    std::cout << "持仓 (买持减卖持):\n";
    for (const broker::PositionCheck& p : r.positions)
        std::cout << p.code << "\t文件 " << general_format(p.file.value_or(0)) << "\t帐上 " << general_format(p.book)
                  << (p.agrees() ? "" : "\t不符") << "\n";
    std::cout << (r.agrees() ? "一致" : "有差异") << "\n";
}

// Same content as the printed statement report. Missing file figures become null.
json statement_json(const broker::StatementReconciliation& r) {
    json positions = json::array();
    for (const broker::PositionCheck& p : r.positions)
        positions.push_back({{"code", p.code}, {"file", optional_number(p.file)}, {"book", p.book}});
    return {{"balance", {{"expected", r.balance.expected}, {"found", r.balance.found}, {"holds", r.balance.holds}}},
            {"cash", {{"file", optional_number(r.file_closing)}, {"book", r.book_cash}}},
            {"equity", {{"file", optional_number(r.file_equity)}, {"book", r.book_equity}}},
            {"positions", positions}};
}

// Reads the statement and compares it with the book of the account given by the qsdm and zjzh
// pair. Nothing is written.
void reconcile_statement(Context& ctx, const ImportArgs& a) {
    const broker::Statement statement = broker::read_statement(a.file);
    const broker::StatementReconciliation r =
        broker::reconcile(ctx.session().db(), {a.options.qsdm, a.options.zjzh}, statement);
    if (ctx.options.json) std::cout << json_text(statement_json(r)) << "\n";
    else print_statement_reconciliation(r);
    // Stopped with empty text adds no message after the listed report.
    if (!r.agrees()) throw Stopped("");  // differences listed: exit 1
}

void reconcile(Context& ctx, const ImportArgs& a) {
    // A file that looks like a futures statement is reconciled as one. Anything else is read as a
    // trade file.
    if (broker::looks_like_statement(a.file)) return reconcile_statement(ctx, a);
    const broker::TradeFile file = broker::read_trade_file(a.file);
    const broker::Reconciliation r = broker::reconcile(ctx.session().db(), {a.options.qsdm, a.options.zjzh}, file);
    if (ctx.options.json) std::cout << json_text(reconciliation_json(r)) << "\n";
    else print_reconciliation(r);
    if (!r.agrees()) throw Stopped("");  // differences listed: exit 1
}

}  // namespace

void add_import_commands(CLI::App& app, Context& ctx) {
    // require_subcommand(1) makes a bare "import" a usage error.
    CLI::App* import = app.add_subcommand("import", "导入券商的交割单")->require_subcommand(1);
    auto t = std::make_shared<ImportArgs>();
    CLI::App* trades = import->add_subcommand("trades", "导入交割单: 确认或新建委托并结算, 资金变动, 已记过的跳过");
    add_account_options(trades, *t);
    trades->add_option("--gddm", t->options.gddm, "股东代码 (文件中没有时)");
    trades->add_flag("--dry-run", t->options.dry_run, "只预览, 不写入");
    // `import_file` deduces File from the reader: here it is the trade file, and for the statement
    // command below it is the statement. --gddm fills in only what the file lacks.
    trades->callback([&ctx, t] { import_file(ctx, *t, broker::read_trade_file); });

    auto st = std::make_shared<ImportArgs>();
    CLI::App* statement = import->add_subcommand("statement", "导入期货结算单的成交记录: 按保证金交易结算, 手续费照收");
    add_account_options(statement, *st);
    statement->add_option("--gddm", st->options.gddm, "股东代码 (默认该资金帐号唯一的股东代码)");
    statement->add_flag("--dry-run", st->options.dry_run, "只预览, 不写入");
    statement->callback([&ctx, st] { import_file(ctx, *st, broker::read_statement); });

    auto r = std::make_shared<ImportArgs>();
    // reconcile has no --gddm or --dry-run, since it never books anything.
    CLI::App* rec = app.add_subcommand("reconcile", "交割单和帐对帐 (不写入): 有差异时退出码为1");
    add_account_options(rec, *r);
    rec->callback([&ctx, r] { reconcile(ctx, *r); });
}

}  // namespace durafin::cli
