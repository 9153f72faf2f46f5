// "holdings": the main window's lists; "recalc": the holdings recalculation.
#include <iostream>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/common/numbers.h"
#include "core/common/text_report.h"
#include "core/ledger/holdings_edit.h"
#include "core/ledger/holdings_report.h"
#include "core/shell/holdings_view.h"

namespace durafin::cli {

namespace {

// Arguments of the "holdings" command. An empty string means the option was not given. `view`
// defaults to "code", `code` belongs to the code view, and `qsdm` with `zjzh` belong to the
// account view.
struct HoldingsArgs {
    std::string view = "code";
    std::string code, qsdm, zjzh;
};

// Maps the --view text to a display choice by exact comparison. Any other text, including a
// different letter case, throws std::invalid_argument, which main reports as a usage error.
shell::DisplayChoice choice_of(const std::string& view) {
    if (view == "code") return shell::DisplayChoice::ByCode;
    if (view == "account") return shell::DisplayChoice::ByAccount;
    if (view == "pending") return shell::DisplayChoice::Pending;
    throw std::invalid_argument("--view只能是code, account或pending");
}

// The master row with the given key, as the user would pick it in the upper list.
std::optional<size_t> master_row(const tables::QueryResult& m, const HoldingsArgs& a, shell::DisplayChoice c) {
    // Linear scan in which the first matching row wins. In the account view both `qsdm` and `zjzh`
    // must match, so giving only --qsdm matches only rows whose zjzh is empty. In the pending view
    // neither test applies, so any key given there ends in the "no such row" error.
    for (size_t i = 0; i < m.rows.size(); ++i) {
        if (c == shell::DisplayChoice::ByCode && m.text(i, "CODE") == a.code) return i;
        if (c == shell::DisplayChoice::ByAccount && m.text(i, "qsdm") == a.qsdm && m.text(i, "zjzh") == a.zjzh)
            return i;
    }
    return std::nullopt;
}

void show(Context& ctx, const HoldingsArgs& a) {
    shell::DisplayChoice c = choice_of(a.view);
    // The options are checked against the view before the view is built, so a mismatch fails
    // without reading the lists.
    if (c == shell::DisplayChoice::ByCode && (!a.qsdm.empty() || !a.zjzh.empty()))
        throw std::invalid_argument("--qsdm/--zjzh只用于--view account");
    if (c == shell::DisplayChoice::ByAccount && !a.code.empty()) throw std::invalid_argument("--code只用于--view code");
    shell::HoldingsView view(ctx.session().db());
    view.set_choice(c);
    // The pending view shows its detail list even without a key. The other two views show only the
    // master list unless a row is picked.
    bool with_detail = c == shell::DisplayChoice::Pending;
    if (!a.code.empty() || !a.qsdm.empty() || !a.zjzh.empty()) {
        std::optional<size_t> row = master_row(view.master(), a, c);
        if (!row) throw std::invalid_argument("目录中没有这一行");
        // The row index was found in `view.master()` after `set_choice`, so it refers to the list
        // of this choice. Picking it is what makes the detail list below relevant.
        view.set_master_row(*row);
        with_detail = true;
    }
    // JSON output is one object holding "master" and, when there is detail, "detail". Text output
    // prints the two tables with a blank line between them.
    if (ctx.options.json) {
        nlohmann::json out = {{"master", query_json(view.master())}};
        if (with_detail) out["detail"] = query_json(view.detail());
        std::cout << json_text(out) << "\n";
        return;
    }
    print_query(view.master());
    if (with_detail) {
        std::cout << "\n";
        print_query(view.detail());
    }
}

// `up_calc` runs before `totals()` is read, so the three printed totals are the recalculated ones.
void recalc(Context& ctx) {
    ledger::Holdings& h = ctx.session().holdings();
    h.up_calc();
    const ledger::Totals& t = h.totals();
    if (ctx.options.json) {
        // Printed with `dump(1)` directly, not through `json_text`.
        std::cout << nlohmann::json{{"cost", t.cost}, {"market", t.market}, {"discount", t.discount}}.dump(1) << "\n";
        return;
    }
    std::cout << "成本总值\t" << general_format(t.cost) << "\n"
              << "市价总值\t" << general_format(t.market) << "\n"
              << "折扣总值\t" << general_format(t.discount) << "\n";
}

// A `from` of 0 stands for "not given", so a start row of 0 cannot be asked for.
struct ReportArgs {
    bool closed = false;
    std::int64_t from = 0;
    std::string out;
};

void report(Context& ctx, const ReportArgs& a) {
    shell::Session& s = ctx.session();
    const ledger::EditorView view = a.closed ? ledger::EditorView::Closed : ledger::EditorView::Holdings;
    // --from is refused without --closed before the user is asked anything.
    if (a.from != 0 && !a.closed) throw std::invalid_argument("--from只用于--closed");
    const char* question = ledger::report_question(view);
    // A "no" to the report question throws Stopped with that question, before anything is read or
    // written.
    if (!s.prompter().ask(question)) throw Stopped(question);
    std::optional<std::int64_t> from;
    if (a.from != 0) from = a.from;
    std::vector<std::string> lines = ledger::holdings_report(s.db(), view, s.clock(), from);
    // Without --out, the file path is derived from the data directory and the session clock's
    // date.
    std::filesystem::path file =
        a.out.empty() ? ledger::default_report_path(s.data_dir(), s.clock().today()) : std::filesystem::path(a.out);
    write_report(file, lines);
    // Only the path of the written file goes to stdout.
    std::cout << file.string() << "\n";
}

void add_editor_commands(CLI::App* h, Context& ctx) {
    // The arguments live in a shared_ptr owned by the callback, because CLI11 writes into them
    // during parsing, after this function has returned. `ctx` is captured by reference and must
    // outlive the app.
    auto r = std::make_shared<ReportArgs>();
    CLI::App* rep = h->add_subcommand("report", "持仓或平仓报告, 写入报告文件");
    rep->add_flag("--closed", r->closed, "平仓报告");
    rep->add_option("--from", r->from, "平仓报告从这一行 (_row) 往下");
    rep->add_option("--out", r->out, "报告文件 (默认 数据目录/report/hold日期.txt)");
    rep->callback([&ctx, r] { report(ctx, *r); });

    h->add_subcommand("fill-names", "补充汉字: 填好空的名称、券商名和类型名")->callback([&ctx] {
        shell::Session& s = ctx.session();
        std::cout << ledger::fill_names(s.db(), s.lookups()) << "\n";
    });

    // Starts at 0, but --row is required, so parsing fails before the callback if it is missing.
    auto row = std::make_shared<std::int64_t>(0);
    CLI::App* copy = h->add_subcommand("copy", "复制记录, 打印新记录的行号");
    copy->add_option("--row", *row, "行号 (_row)")->required();
    copy->callback([&ctx, row] { std::cout << ledger::copy_row(ctx.session().db(), *row) << "\n"; });

    h->add_subcommand("import-old", "把旧版持仓文件tr0.dbf拷贝到持仓文件 (现有数据将删除)")->callback([&ctx] {
        shell::Session& s = ctx.session();
        // An empty result means the copy was not carried out. It is turned into Stopped so the
        // exit code shows it. Otherwise the copied and skipped counts are printed, separated by a
        // tab.
        std::optional<ledger::ImportResult> r = ledger::import_tr0(s.db(), s.prompter());
        if (!r) throw Stopped("拷贝数据没有进行");
        std::cout << r->copied << "\t" << r->skipped << "\n";
    });
}

}  // namespace

void add_holdings_commands(CLI::App& app, Context& ctx) {
    auto a = std::make_shared<HoldingsArgs>();
    CLI::App* h = app.add_subcommand("holdings", "持仓目录和明细 (主窗口的两个列表)");
    h->add_option("--view", a->view, "code (按股票代码), account (按券商和资金帐户), pending (委托未确认记录)");
    h->add_option("--code", a->code, "列出这个代码的明细");
    h->add_option("--qsdm", a->qsdm, "券商代码 (和--zjzh一起列出资金帐户的明细)");
    h->add_option("--zjzh", a->zjzh, "资金帐号");
    // The holdings callback also fires when one of its subcommands (report, copy and so on) runs.
    // The lists are shown only when none of them was used.
    h->callback([&ctx, a, h] {
        if (h->get_subcommands().empty()) show(ctx, *a);
    });
    add_editor_commands(h, ctx);
    // recalc is a top-level command, not a subcommand of holdings.
    app.add_subcommand("recalc", "更新计算持仓, 打印成本、市价和折扣三个总值")->callback([&ctx] { recalc(ctx); });
}

}  // namespace durafin::cli
