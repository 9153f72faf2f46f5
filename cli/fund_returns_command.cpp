// "fund returns": each investor's own return over a span of the fund ledger, and the whole
// fund's, beside the unit price's return over the same span.
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/common/text.h"
#include "core/fund/investor_returns.h"
#include "core/fund/statements.h"

namespace durafin::cli {

namespace {

struct ReturnsOptions {
    std::string investor, from, to;
    // min_days starts at kMinReturnDays.
    int min_days = kMinReturnDays;
};

// An absent rate becomes JSON null rather than a number.
nlohmann::json rate_json(const std::optional<double>& rate) { return rate ? nlohmann::json(*rate) : nullptr; }

nlohmann::json returns_json(const std::vector<fund::InvestorReturn>& lines) {
    nlohmann::json out = nlohmann::json::array();
    for (const fund::InvestorReturn& r : lines)
        out.push_back({{"investor", r.investor},
                       {"name", r.name},
                       {"money_in", r.money_in},
                       {"money_out", r.money_out},
                       {"value", r.value},
                       {"gain", r.gain},
                       {"irr", rate_json(r.irr.value)},
                       {"irr_note", r.irr.note},
                       {"unit_return", rate_json(r.unit_return)}});
    return out;
}

void returns(Context& ctx, const ReturnsOptions& o) {
    tables::Database& db = ctx.session().db();
    // The code is checked first, so an unknown investor fails before any return is computed.
    if (!o.investor.empty()) fund::require_investor(db, o.investor);
    // --from and --to go into the span as Date::parse gives them, with min_days.
    fund::ReturnSpan span{Date::parse(o.from), Date::parse(o.to), o.min_days};
    std::vector<fund::InvestorReturn> lines = fund::investor_returns(db, span);
    // Lines are computed for every investor over the span. With --investor, only the lines whose
    // investor field equals the trimmed code are kept.
    if (!o.investor.empty())
        std::erase_if(lines, [&](const fund::InvestorReturn& r) { return r.investor != trim(o.investor); });
    if (ctx.options.json) {
        std::cout << json_text(returns_json(lines)) << "\n";
        return;
    }
    for (const std::string& line : fund::returns_table_lines(lines)) std::cout << line << "\n";
}

}  // namespace

void add_fund_returns_command(CLI::App& fund, Context& ctx) {
    auto o = std::make_shared<ReturnsOptions>();
    CLI::App* cmd = fund.add_subcommand(
        "returns", "各投资人收益率: 投入, 取出, 现值, 盈亏, 资金加权收益率和基金净值收益率 (年化), 及全体投资人");
    cmd->add_option("--investor", o->investor, "只看这个投资人代码 (@@@ 是管理人)");
    cmd->add_option("--from", o->from, "起始日期 YYYY-MM-DD (默认基金文件的第一天; 此前的持有按前一天的价值算作投入)");
    cmd->add_option("--to", o->to, "结束日期 YYYY-MM-DD (默认基金文件的最后一天)");
    // Accepts 0 to 36500 days.
    cmd->add_option("--min-days", o->min_days, "期限少于这些天数不计算年化收益率 (默认90)")
        ->check(CLI::Range(0, 36500));
    cmd->callback([&ctx, o] { returns(ctx, *o); });
}

}  // namespace durafin::cli
