// "fund investors|accounts|addr" and the management reports: the fund management window's
// views, its address book and its papers. What shows the window's views values the open
// rows first, as showing the window does.
#include <fstream>
#include <iostream>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/png_output.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/fund/address_book.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/fund_reports.h"
#include "core/fund/management.h"
#include "core/fund/statements.h"
#include "core/fund/valuation.h"
#include "core/tables/catalogue.h"

namespace durafin::cli {

namespace {

// Turns the 1-to-3 --choice into the display enum by subtracting one, so choice 1 gives the enum's
// value 0. The Range(1, 3) checks on the options keep the cast within those three values.
fund::Display display_of(int choice) { return static_cast<fund::Display>(choice - 1); }

// The database after the open rows are valued, as the management window shows them.
tables::Database& valued(Context& ctx) {
    // Runs fund::calc before handing back the database, so every query made on the result reads
    // rows that are already valued.
    shell::Session& s = ctx.session();
    fund::calc(s.db(), s.prompter());
    return s.db();
}

std::vector<std::string> read_lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    // Trailing whitespace is trimmed from every line. The loop ends at end of file, and only a
    // read error (badbit) becomes an exception.
    for (std::string line; std::getline(in, line);) lines.push_back(trim_right(line));
    if (in.bad()) throw std::runtime_error("读不了文件" + file);
    return lines;
}

void investors(Context& ctx, int choice, const std::string& investor) {
    tables::Database& db = valued(ctx);
    // The code is checked before any query, so an unknown investor fails before any output.
    if (!investor.empty()) fund::require_investor(db, investor);
    const tables::QueryResult summary = fund::investor_summary(db, display_of(choice));
    tables::QueryResult detail;
    // Without --investor the detail stays an empty result, and the JSON output still carries it
    // under "detail".
    if (!investor.empty()) detail = fund::investor_detail(db, display_of(choice), investor);
    if (ctx.options.json) {
        std::cout << json_text({{"summary", query_json(summary)}, {"detail", query_json(detail)}}) << "\n";
        return;
    }
    // Text output is the summary, followed by a blank line and the detail only when an investor
    // was named.
    print_query(summary);
    if (investor.empty()) return;
    std::cout << "\n";
    print_query(detail);
}

void accounts(Context& ctx, const std::string& qsdm, const std::string& zjzh) {
    tables::Database& db = valued(ctx);
    // Without --zjzh the money of every account is listed and --qsdm is not used. With --zjzh, the
    // figures of that one qsdm/zjzh pair are shown.
    if (zjzh.empty()) {
        const tables::QueryResult money = fund::account_money(db);
        if (ctx.options.json) std::cout << json_text(query_json(money)) << "\n";
        else print_query(money);
        return;
    }
    const fund::AccountFigures f = fund::account_figures(db, qsdm, zjzh);
    if (ctx.options.json) {
        std::cout
            << json_text(
                   {{"input", f.input}, {"cost3", f.cost3}, {"birate", f.birate}, {"diff", f.diff}, {"lines", f.lines}})
            << "\n";
        return;
    }
    // Text form: the pair and its input, then cost3 labelled 持仓市值, then the figure lines.
    std::cout << qsdm << "\t" << zjzh << "\t" << general_format(f.input) << "\n"
              << "持仓市值=" << general_format(f.cost3) << "\n";
    for (const std::string& line : f.lines) std::cout << line << "\n";
}

std::int64_t entry_of_code(fund::AddressBook& book, const std::string& code) {
    // Both codes are trimmed before comparing. The first matching entry gives its row id, and no
    // match is a usage error.
    for (const tables::Record& e : book.entries())
        if (trim(e.text("PYCODE")) == trim(code)) return e.row_id();
    throw std::invalid_argument("通讯录中没有代码" + code);
}

void add_addr_commands(CLI::App& fund, Context& ctx) {
    CLI::App* addr = fund.add_subcommand("addr", "投资人通讯录")->require_subcommand(1);
    auto order = std::make_shared<std::string>("pycode");
    CLI::App* list = addr->add_subcommand("list", "列出通讯录");
    list->add_option("--order", *order, "按代码排序 pycode (默认) 或按邮政编码排序 pcpy")
        ->check(CLI::IsMember({"pycode", "pcpy"}));
    list->callback([&ctx, order] {
        fund::AddressBook book(ctx.session().db());
        // "pcpy" picks postcode order; any other value, which the IsMember check limits to
        // "pycode", picks code order.
        const tables::QueryResult r = book.listing(*order == "pcpy" ? fund::kByPostcode : fund::kByCode);
        if (ctx.options.json) std::cout << json_text(query_json(r)) << "\n";
        else print_query(r);
    });
    addr->add_subcommand("fill", "从首页补充: 汇总中没有的代码加入通讯录, 打印加入数")->callback([&ctx] {
        tables::Database& db = ctx.session().db();
        // The address book is filled from the unsettled display of the investor summary, without
        // valuing rows first; the number printed is what fill_from_summary returns.
        std::cout << fund::AddressBook(db).fill_from_summary(fund::investor_summary(db, fund::Display::Unsettled))
                  << "\n";
    });
    auto code = std::make_shared<std::string>();
    CLI::App* names = addr->add_subcommand("names", "按代码改姓名 (--code: 指定代码改姓名), 打印改动的记录数");
    names->add_option("--code", *code, "通讯录中的代码");
    names->callback([&ctx, code] {
        fund::AddressBook book(ctx.session().db());
        // Without --code every entry is renamed from the book. With --code only the entry whose
        // code matches, found by entry_of_code, is renamed.
        std::cout << (code->empty() ? book.names_from_book() : book.names_for_entry(entry_of_code(book, *code)))
                  << "\n";
    });
    // One row value serves both copy and delete; only the subcommand that runs sets it.
    auto row = std::make_shared<std::int64_t>(0);
    CLI::App* copy = addr->add_subcommand("copy", "复制记录, 打印新行号");
    copy->add_option("--row", *row, "通讯录的行 (_row)")->required();
    copy->callback([&ctx, row] { std::cout << fund::AddressBook(ctx.session().db()).copy(*row) << "\n"; });
    CLI::App* del = addr->add_subcommand("delete", "删除记录");
    del->add_option("--row", *row, "通讯录的行 (_row)")->required();
    del->callback([&ctx, row] { fund::AddressBook(ctx.session().db()).remove(*row); });
}

// Where a report goes: --pdf, --out, else the proposed text file in report/. Prints the path.
struct ReportTarget {
    std::string out, pdf;
};

// A PDF target wins: when --pdf is set the lines go only to that file, even if --out is given too.
// Otherwise the text goes to --out, or to the path proposed from the session's data directory, the
// stem and today's date. The path written is printed in every case.
void write(Context& ctx, const ReportTarget& t, const std::string& stem, const std::vector<std::string>& lines) {
    if (!t.pdf.empty()) {
        write_pdf(t.pdf, lines);
        std::cout << t.pdf << "\n";
        return;
    }
    shell::Session& s = ctx.session();
    const std::filesystem::path file = t.out.empty() ? fund::proposed_report_path(s.data_dir(), stem, s.clock().today())
                                                     : std::filesystem::path(t.out);
    write_report(file, lines);
    std::cout << file.string() << "\n";
}

void add_target(CLI::App* cmd, ReportTarget& t) {
    cmd->add_option("--out", t.out, "写入这个文本文件 (默认 report/ 中建议的文件名)");
    cmd->add_option("--pdf", t.pdf, "写入这个PDF文件");
}

struct StatementOptions {
    // The defaults are the default title, display choice 1, and all records printed.
    std::string investor, title = fund::kDefaultTitle, brief;
    int choice = 1;
    bool no_records = false;
};

void statement(Context& ctx, const ReportTarget& t, const StatementOptions& o) {
    tables::Database& db = valued(ctx);
    fund::require_investor(db, o.investor);
    fund::StatementSettings s;
    // Two assignments joined by the comma operator: the title, and all_records as the inverse of
    // --no-records.
    s.title = o.title, s.all_records = !o.no_records;
    if (!o.brief.empty()) s.brief = read_lines(o.brief);
    // The proposed file stem is "Rep_" followed by the investor's name.
    write(ctx, t, "Rep_" + fund::investor_name(db, o.investor),
          fund::statement_lines(db, o.investor, display_of(o.choice), s, ctx.session().clock().now()));
}

// The checks run in order. The row must exist in the fund file and must not carry the market code,
// and the question must be answered yes. Only then is the voucher built. A voucher that comes back
// settled stops with Stopped(kUnsettledFirst) and no file is written.
void print_voucher(Context& ctx, const ReportTarget& t, std::int64_t row) {
    tables::Database& db = valued(ctx);
    shell::Session& s = ctx.session();
    const std::optional<tables::Record> r = db.read(tables::Fund2Row::def(), row);
    if (!r) throw std::invalid_argument("基金文件中没有行" + std::to_string(row));
    if (trim(r->text("PYCODE")) == fund::kMarketCode)
        throw std::invalid_argument("行" + std::to_string(row) + "是市场赢利或亏损记录, 没有单据");
    if (!s.prompter().ask(fund::kVoucherQuestion)) throw Stopped(fund::kVoucherQuestion);
    const fund::Voucher v = fund::voucher(db, s.prompter(), row, fund::Display::AllRows, s.clock().now());
    if (v.settled) throw Stopped(fund::kUnsettledFirst);  // settled and kept; the user prints again
    // The proposed stem is "Receipt_" followed by the row's trimmed NAME.
    write(ctx, t, "Receipt_" + trim(r->text("NAME")), v.lines);
}

// The statement and voucher subcommands bind their --out and --pdf to the caller's shared target
// object.
void add_paper_commands(CLI::App& report, Context& ctx, std::shared_ptr<ReportTarget> t) {
    auto o = std::make_shared<StatementOptions>();
    CLI::App* st = report.add_subcommand("statement", "打印阶段报告");
    st->add_option("--investor", o->investor, "投资人代码 (@@@ 是管理人)")->required();
    st->add_option("--choice", o->choice, "显示打印选择 1, 2, 3")->check(CLI::Range(1, 3));
    st->add_option("--title", o->title, "标题 (默认 投资记录报告单)");
    st->add_flag("--no-records", o->no_records, "不同时打印所有记录");
    st->add_option("--brief", o->brief, "简要文字报告: 这个文本文件的各行")->check(CLI::ExistingFile);
    add_target(st, *t);
    st->callback([&ctx, t, o] { statement(ctx, *t, *o); });

    auto row = std::make_shared<std::int64_t>(0);
    CLI::App* v = report.add_subcommand("voucher", "打印投资单据 (未处理的撤资记录先做撤资处理, 不打印)");
    v->add_option("--row", *row, "基金文件的行 (_row)")->required();
    add_target(v, *t);
    v->callback([&ctx, t, row] { print_voucher(ctx, *t, *row); });
}

}  // namespace

void add_fund_report_commands(CLI::App& report, Context& ctx) {
    // One ReportTarget is bound to the --out and --pdf of every report subcommand. Only the chosen
    // subcommand's options fill it.
    auto t = std::make_shared<ReportTarget>();
    auto choice = std::make_shared<int>(1);
    CLI::App* summary = report.add_subcommand("summary", "打印总报表: 投资人盈亏总报表");
    summary->add_option("--choice", *choice, "显示打印选择 1, 2, 3")->check(CLI::Range(1, 3));
    add_target(summary, *t);
    summary->callback([&ctx, t, choice] {
        tables::Database& db = valued(ctx);
        const fund::Display d = display_of(*choice);
        // The summary report gets the fund name, the investor summary in the chosen display, the
        // investor totals and the current time, under the stem "Rep_for_all".
        write(ctx, *t, "Rep_for_all",
              fund::summary_report_lines(fund::fund_name(db), fund::investor_summary(db, d), fund::investor_totals(db),
                                         d, ctx.session().clock().now()));
    });

    auto qsdm = std::make_shared<std::string>();
    auto zjzh = std::make_shared<std::string>();
    auto detail = std::make_shared<bool>(false);
    CLI::App* account = report.add_subcommand("account", "资金帐户报告");
    account->add_option("--qsdm", *qsdm, "券商代码")->required();
    account->add_option("--zjzh", *zjzh, "资金帐号")->required();
    account->add_flag("--detail", *detail, "打印左边详细记录 (资金进出记录)");
    add_target(account, *t);
    account->callback([&ctx, t, qsdm, zjzh, detail] {
        tables::Database& db = valued(ctx);
        // The broker name is looked up from qsdm. Figures and movements are taken for the same
        // qsdm/zjzh pair, and the --detail flag is carried into the report.
        const std::string broker = ctx.session().lookups().qsdm_to_qs(*qsdm);
        const fund::AccountReport a{
            *qsdm,  broker, *zjzh, fund::account_figures(db, *qsdm, *zjzh), fund::account_movements(db, *qsdm, *zjzh),
            *detail};
        write(ctx, *t, "Rep_" + *qsdm + "_" + *zjzh,
              fund::account_report_lines(fund::fund_name(db), a, ctx.session().clock().now()));
    });

    add_paper_commands(report, ctx, t);

    auto order = std::make_shared<std::string>("pycode");
    CLI::App* addr = report.add_subcommand("addr", "打印通讯录");
    addr->add_option("--order", *order, "pycode 或 pcpy")->check(CLI::IsMember({"pycode", "pcpy"}));
    add_target(addr, *t);
    addr->callback([&ctx, t, order] {
        tables::Database& db = ctx.session().db();
        // The address report reads the book directly, without valuing rows, in code or postcode
        // order.
        const auto entries = fund::AddressBook(db).entries(*order == "pcpy" ? fund::kByPostcode : fund::kByCode);
        write(ctx, *t, "Addr", fund::address_report_lines(fund::fund_name(db), entries, ctx.session().clock().now()));
    });
}

void add_fund_management_commands(CLI::App& fund, Context& ctx) {
    auto choice = std::make_shared<int>(1);
    auto investor = std::make_shared<std::string>();
    CLI::App* inv = fund.add_subcommand("investors", "各投资人报告: 汇总 (和一个投资人的明细)");
    inv->add_option("--choice", *choice, "显示打印选择: 1 仅含未撤资记录, 2 下面含所有记录, 3 看投入和所有记录")
        ->check(CLI::Range(1, 3));
    inv->add_option("--investor", *investor, "投资人代码");
    inv->callback([&ctx, choice, investor] { investors(ctx, *choice, *investor); });

    auto qsdm = std::make_shared<std::string>();
    auto zjzh = std::make_shared<std::string>();
    // Both options are optional here; accounts decides by whether --zjzh is empty.
    CLI::App* acc = fund.add_subcommand("accounts", "各资金帐户报告: 投入金额 (和一个帐户的增值)");
    acc->add_option("--qsdm", *qsdm, "券商代码");
    acc->add_option("--zjzh", *zjzh, "资金帐号");
    acc->callback([&ctx, qsdm, zjzh] { accounts(ctx, *qsdm, *zjzh); });

    add_addr_commands(fund, ctx);
}

}  // namespace durafin::cli
