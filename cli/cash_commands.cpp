// "cash in|out|figures": an investor's money into or out of the fund through a broker fund
// account, as the cash entry window records it.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/in_out_form.h"
#include "core/fund/statements.h"
#include "core/fund/transfers.h"

namespace durafin::cli {

namespace {

// A single instance is filled by whichever of in, out or figures is parsed. amount stays as text
// so that "in" passes it through unchanged, and row 0 is the default.
struct CashOptions {
    std::string investor, amount, xabc, name, qsdm, zjzh, date;
    std::int64_t row = 0;
    bool all = false, one = false;
};

// The window opened on the investor and record, with the fields the options give.
std::unique_ptr<fund::InOutForm> open_form(Context& ctx, const CashOptions& o) {
    shell::Session& s = ctx.session();
    // Checked before the form is built: an investor not yet in the fund file can only be added
    // when both --name and --xabc are given.
    const bool known = fund::known_investor(s.db(), o.investor);
    if (!known && (o.name.empty() || o.xabc.empty()))
        throw std::invalid_argument("基金文件中没有投资人" + o.investor + "; 新投资人需要 --name 和 --xabc");
    auto form = std::make_unique<fund::InOutForm>(s.db(), s.prompter(), s.clock(), s.fund(), o.investor, o.row);
    // Only the options actually given replace what the form loaded for the investor and record.
    if (!o.name.empty()) form->name = o.name;
    if (!o.xabc.empty()) form->set_type(o.xabc);
    if (!o.qsdm.empty()) form->set_broker(o.qsdm);
    if (!o.zjzh.empty()) form->zjzh = o.zjzh;
    if (!o.date.empty()) form->date = o.date;  // parsed on confirming: a bad date writes nothing
    return form;
}

// The new row's id; a No to the question ends the command as a stop.
void report_row(const std::optional<std::int64_t>& id) {
    // confirm and withdraw return no id when the question is answered No.
    if (!id) throw Stopped(fund::kCashQuestion);
    std::cout << *id << "\n";
}

void add_common(CLI::App* cmd, CashOptions& o) {
    cmd->add_option("--investor", o.investor, "投资人代码")->required();
    cmd->add_option("--row", o.row, "投资人的记录 (_row; 默认最新的一条)");
    cmd->add_option("--xabc", o.xabc, "投资类型");
    cmd->add_option("--name", o.name, "姓名");
    cmd->add_option("--qsdm", o.qsdm, "券商代码");
    cmd->add_option("--zjzh", o.zjzh, "资金帐号");
    cmd->add_option("--date", o.date, "投入日期 YYYY-MM-DD (默认今天)");
}

}  // namespace

void add_cash_commands(CLI::App& app, Context& ctx) {
    CLI::App* cash = app.add_subcommand("cash", "投资人资金进出")->require_subcommand(1);
    // Shared by all three subcommands; require_subcommand(1) ensures that only one callback runs.
    auto o = std::make_shared<CashOptions>();

    CLI::App* in = cash->add_subcommand("in", "投入资金 (负数表示撤资), 打印新行号");
    add_common(in, *o);
    in->add_option("--amount", o->amount, "投入资金(元)")->required();
    in->callback([&ctx, o] {
        auto form = open_form(ctx, *o);
        form->amount = o->amount;
        report_row(form->confirm());
    });

    CLI::App* out = cash->add_subcommand("out", "撤资 (然后撤资处理), 打印新行号");
    add_common(out, *o);
    CLI::Option* amount = out->add_option("--amount", o->amount, "撤资金额(元, 正数)");
    CLI::Option* all = out->add_flag("--all", o->all, "所有资金");
    CLI::Option* one = out->add_flag("--one", o->one, "指定一笔");
    // These exclusions reject two of the three options together; the callback rejects none of
    // them.
    amount->excludes(all)->excludes(one);
    all->excludes(one);
    out->callback([&ctx, o] {
        if (o->amount.empty() && !o->all && !o->one) throw std::invalid_argument("需要 --amount, --all 或 --one");
        auto form = open_form(ctx, *o);
        // --all and --one go through withdraw, not confirm, and ignore --amount.
        if (o->all || o->one) return report_row(form->withdraw(o->all ? fund::Withdraw::All : fund::Withdraw::One));
        const double a = fund::parse_money(o->amount);
        // The negated form also rejects text that does not parse to a number, assuming parse_money
        // yields NaN for it.
        if (!(a > 0)) throw std::invalid_argument("撤资金额应为正数: " + o->amount);
        // Out takes a positive sum and stores it negated, so --amount 500 becomes -500, the same
        // withdrawal "in --amount -500" records.
        form->amount = general_format(-a);
        report_row(form->confirm());
    });

    CLI::App* figures = cash->add_subcommand("figures", "当前总可取资金, 到期总可取资金, 所持股数");
    figures->add_option("--investor", o->investor, "投资人代码")->required();
    figures->add_option("--row", o->row, "投资人的记录 (_row)");
    figures->callback([&ctx, o] {
        // figures has no --name or --xabc, so an unknown investor is reported here rather than by
        // open_form's new-investor message.
        fund::require_investor(ctx.session().db(), o->investor);
        const fund::CashFigures f = open_form(ctx, *o)->figures();
        if (ctx.options.json) {
            std::cout << json_text({{"current", f.current},
                                    {"maturity", f.maturity},
                                    {"units_label", f.units_label},
                                    {"units", f.units}})
                      << "\n";
            return;
        }
        std::cout << "当前总可取资金(元):" << general_format(f.current) << "\n"
                  << "到期总可取资金(元):" << general_format(f.maturity) << "\n"
                  << f.units_label << general_format(f.units) << "\n";
    });
}

}  // namespace durafin::cli
