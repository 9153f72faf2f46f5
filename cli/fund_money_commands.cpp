// "fund type|value|settle|commission …": investment types, the withdrawable value of open
// rows, the withdrawal processing and the manager's commission. None of them runs the
// unit-ledger recalculation; each is one command of the fund management window.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/commission_form.h"
#include "core/fund/statements.h"
#include "core/fund/type_form.h"
#include "core/fund/valuation.h"
#include "core/fund/withdrawals.h"

namespace durafin::cli {

namespace {

using fund::InvestmentType;

// The type of a code, selected on the page; a code no type has is a usage error.
void select_type(fund::TypeForm& form, const std::string& code) {
    // Compares the type_key of each type's Xabc with that of the given code. The first match is
    // selected on the form, and the search stops there.
    for (const InvestmentType& t : form.types())
        if (fund::type_key(t.xabc) == fund::type_key(code)) return form.select(t.row_id);
    throw std::invalid_argument("没有投资类型" + code);
}

// Prints JSON with --json, otherwise a text table.
void print(Context& ctx, const tables::QueryResult& r) {
    if (ctx.options.json) std::cout << json_text(query_json(r)) << "\n";
    else print_query(r);
}

void type_set(Context& ctx, const std::string& code, const std::vector<std::string>& assignments) {
    shell::Session& s = ctx.session();
    fund::TypeForm form(s.db(), s.prompter());
    // Inside one database command: the type is selected, or, when no type has the code, a new one
    // is inserted with Xabc set to the code. The FIELD=VALUE pairs are then applied in the given
    // order and the page is left. A pair without '=' throws out of the command.
    s.db().command([&] {
        try {
            select_type(form, code);
        } catch (const std::invalid_argument&) {
            form.insert_new();
            form.set("Xabc", code);
        }
        for (const std::string& a : assignments) {
            const size_t eq = a.find('=');
            if (eq == std::string::npos) throw std::invalid_argument("字段赋值应为 FIELD=VALUE: " + a);
            // Splits at the first '=', so "NAME=a=b" sets NAME to "a=b".
            form.set(a.substr(0, eq), a.substr(eq + 1));
        }
        form.leave_page();
    });
    // After the command the type is selected again and checked for conflicts, as the window checks
    // it.
    select_type(form, code);
    form.check();
}

void value(Context& ctx, const std::string& investor) {
    shell::Session& s = ctx.session();
    // An unknown investor stops before valuing. An empty code prints the open rows of every
    // investor.
    if (!investor.empty()) fund::require_investor(s.db(), investor);
    fund::calc(s.db(), s.prompter());
    print(ctx, fund::open_values(s.db(), investor));
}

// A rate typed on the command line: a number (else a usage error), then the window's check.
std::string rate_text(const std::string& text) {
    // The parsed number is discarded. The call only makes a non-number fail here, and the text
    // passes on unchanged to the window's own check.
    parse_number(text);
    return text;
}

void print_tich(Context& ctx) {
    print(ctx, tables::run_query(ctx.session().db(), "select rowid as _row, * from tich order by rowid"));
}

void book(Context& ctx, const std::string& investor, const std::string& xabc, bool all) {
    shell::Session& s = ctx.session();
    fund::Commission c(s.db(), s.prompter(), s.clock());
    // --all takes precedence over --investor and --xabc and books every record.
    if (all) return c.book_all();
    if (investor.empty() || xabc.empty()) throw std::invalid_argument("需要 --investor 和 --xabc, 或 --all");
    std::vector<fund::TichRow> rows = c.rows();
    // With no commission rows at all, book_selected(0) is called. Otherwise the row whose trimmed
    // pycode and type key both match is booked, and no match is a usage error.
    if (rows.empty()) return c.book_selected(0);
    for (const fund::TichRow& t : rows)
        if (trim(t.pycode) == trim(investor) && fund::type_key(t.xabc) == fund::type_key(xabc))
            return c.book_selected(t.row_id);
    throw std::invalid_argument("提成记录中没有" + investor + " " + xabc);
}

void stats(Context& ctx, const std::string& rate, const std::string& start, int serial) {
    shell::Session& s = ctx.session();
    fund::Commission c(s.db(), s.prompter(), s.clock());
    const Date from = Date::parse(start);
    // An empty start date, as Date::parse gives it, is refused.
    if (from.empty()) throw std::invalid_argument("开始日期不能为空");
    // A nonzero serial is checked before the statistics are computed, so an unknown serial fails
    // first.
    if (serial != 0 && c.serial_detail(serial).rows.empty())
        throw std::invalid_argument("没有撤资序号" + std::to_string(serial));
    const fund::CommissionTotals t = c.statistics(rate_text(rate), from);
    for (const std::string& line : fund::totals_lines(t)) std::cout << line << "\n";
    // After the totals lines, serial 0 prints the whole tich table in rowid order; any other
    // serial prints that serial's detail.
    if (serial == 0) return print_tich(ctx);
    print(ctx, c.serial_detail(serial));
}

void reward(Context& ctx, std::int64_t row) {
    shell::Session& s = ctx.session();
    const fund::Reward r = fund::Commission(s.db(), s.prompter(), s.clock()).reward(row);
    if (ctx.options.json) {
        // A missing reward becomes JSON null here, and an empty last column in the text form.
        nlohmann::json o{{"name", r.name}, {"amount", r.amount}, {"commission", r.commission}, {"reward", nullptr}};
        if (r.reward) o["reward"] = *r.reward;
        std::cout << json_text(o) << "\n";
        return;
    }
    std::cout << r.name << "\t" << general_format(r.amount) << "\t" << general_format(r.commission) << "\t"
              << (r.reward ? general_format(*r.reward) : "") << "\n";
}

void add_type_commands(CLI::App& fund, Context& ctx) {
    CLI::App* type = fund.add_subcommand("type", "投资类型定义")->require_subcommand(1);
    type->add_subcommand("list", "列出投资类型")->callback([&ctx] {
        print(ctx, tables::run_query(ctx.session().db(), "select rowid as _row, * from tzlx order by rowid"));
    });
    auto code = std::make_shared<std::string>();
    // One code and one field list are bound to set, delete, mark and check; only the subcommand
    // that runs fills them.
    auto fields = std::make_shared<std::vector<std::string>>();
    CLI::App* set = type->add_subcommand("set", "新建或修改投资类型 (字段按次序修改, 然后离开本页)");
    set->add_option("code", *code, "投资类型码")->required();
    // Positional values after the code are collected into this list.
    set->add_option("fields", *fields, "FIELD=VALUE ...");
    set->callback([&ctx, code, fields] { type_set(ctx, *code, *fields); });
    CLI::App* del = type->add_subcommand("delete", "删除类型 (然后离开本页)");
    del->add_option("code", *code, "投资类型码")->required();
    del->callback([&ctx, code] {
        shell::Session& s = ctx.session();
        fund::TypeForm form(s.db(), s.prompter());
        // Select, remove and leave the page all run inside one database command.
        s.db().command([&] {
            select_type(form, *code);
            form.remove();
            form.leave_page();
        });
    });
    CLI::App* mark = type->add_subcommand("mark", "管理帐户或基金名称: 选这个类型的注释, 打印名称");
    mark->add_option("code", *code, "投资类型码")->required();
    mark->callback([&ctx, code] { std::cout << fund::mark_fund_name(ctx.session().db(), *code) << "\n"; });
    CLI::App* check = type->add_subcommand("check", "检测冲突");
    check->add_option("code", *code, "投资类型码")->required();
    check->callback([&ctx, code] {
        shell::Session& s = ctx.session();
        fund::TypeForm form(s.db(), s.prompter());
        select_type(form, *code);
        form.check();
    });
}

void add_commission_commands(CLI::App& fund, Context& ctx) {
    CLI::App* c = fund.add_subcommand("commission", "提成处理")->require_subcommand(1);
    // The rate starts at kDefaultRate and is bound to the --rate of both search and stats.
    auto rate = std::make_shared<std::string>(fund::kDefaultRate);
    CLI::App* search = c->add_subcommand("search", "搜索可提记录, 打印提成记录");
    search->add_option("--rate", *rate, "标准提成比例％ (默认12)");
    search->callback([&ctx, rate] {
        shell::Session& s = ctx.session();
        // The rate text is first checked as a number, then turned into a rate by commission_rate
        // with the prompter, and the search runs with that rate. The tich table is printed
        // afterwards.
        fund::Commission(s.db(), s.prompter(), s.clock()).search(fund::commission_rate(s.prompter(), rate_text(*rate)));
        print_tich(ctx);
    });
    auto investor = std::make_shared<std::string>();
    auto xabc = std::make_shared<std::string>();
    auto all = std::make_shared<bool>(false);
    CLI::App* book_cmd = c->add_subcommand("book", "指定代码类型提存, 或所有记录提存 (然后撤资处理)");
    book_cmd->add_option("--investor", *investor, "投资人码");
    book_cmd->add_option("--xabc", *xabc, "投资类型");
    book_cmd->add_flag("--all", *all, "所有记录提存");
    book_cmd->callback([&ctx, investor, xabc, all] { book(ctx, *investor, *xabc, *all); });
    auto start = std::make_shared<std::string>("2007-01-01");
    auto serial = std::make_shared<int>(0);
    CLI::App* stats_cmd = c->add_subcommand("stats", "提成统计: 显示已经撤资");
    stats_cmd->add_option("--rate", *rate, "标准提成比例％ (默认12)");
    stats_cmd->add_option("--start", *start, "开始日期 YYYY-MM-DD (默认2007-01-01)");
    stats_cmd->add_option("--serial", *serial, "打印这个撤资序号的记录");
    stats_cmd->callback([&ctx, rate, start, serial] { stats(ctx, *rate, *start, *serial); });
    auto row = std::make_shared<std::int64_t>(0);
    CLI::App* reward_cmd = c->add_subcommand("reward", "引进人奖励 (撤资记录)");
    reward_cmd->add_option("--row", *row, "撤资记录 (_row)")->required();
    reward_cmd->callback([&ctx, row] { reward(ctx, *row); });
}

}  // namespace

void add_fund_money_commands(CLI::App& fund, Context& ctx) {
    add_type_commands(fund, ctx);
    auto investor = std::make_shared<std::string>();
    CLI::App* value_cmd = fund.add_subcommand("value", "计算可取资金, 打印未撤资记录");
    value_cmd->add_option("--investor", *investor, "只打印这个投资人");
    value_cmd->callback([&ctx, investor] { value(ctx, *investor); });
    fund.add_subcommand("settle", "撤资处理, 打印处理的撤资记录数")->callback([&ctx] {
        shell::Session& s = ctx.session();
        // Prints the count that settle_withdrawals returns.
        std::cout << fund::settle_withdrawals(s.db(), s.prompter()) << "\n";
    });
    add_commission_commands(fund, ctx);
}

}  // namespace durafin::cli
