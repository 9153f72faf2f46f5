// "settings …": the settings window's commands that keep the reference tables in step with
// the holdings and push their values into them. Each prints the rows it wrote. A command
// that changes what the holdings are worth (prices, types, discount and currency ratios)
// recalculates them in the same transaction, so that no later command reads old totals.
#include <functional>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/ledger/revaluation.h"
#include "core/reference/type_options.h"

namespace durafin::cli {

namespace {

using reference::Settings;

// One command of a settings page: run does the work and returns the number of rows it wrote.
// Entries given only a name, help and member function such as &Settings::append_types leave
// revalues false.
struct Command {
    const char* name;
    const char* help;
    std::function<int(Settings&)> run;
    bool revalues = false;  // runs the holdings recalculation after it
};

// A page of the settings window and its commands.
CLI::App* add_page(CLI::App& settings, Context& ctx, const char* name, const char* caption,
                   std::initializer_list<Command> commands) {
    // require_subcommand(1) makes a page demand exactly one of its commands.
    CLI::App* page = settings.add_subcommand(name, caption)->require_subcommand(1);
    for (const Command& c : commands)
        page->add_subcommand(c.name, c.help)->callback([&ctx, run = c.run, revalues = c.revalues] {
            shell::Session& s = ctx.session();
            int rows = 0;
            // With revalues set, run is called through ledger::with_revaluation, and its row count
            // is captured by reference out of that lambda.
            if (revalues) ledger::with_revaluation(s.holdings(), [&] { rows = run(s.settings()); });
            else rows = run(s.settings());
            // Output is the bare count, or {"rows": n} in JSON mode.
            if (ctx.options.json) std::cout << nlohmann::json{{"rows", rows}}.dump() << "\n";
            else std::cout << rows << "\n";
        });
    return page;
}

// Looks the code up in the currency table, where row 0 means not found, and changes the settlement
// currency under revaluation. It then prints the code and name as the lookups report them after
// the call, not the code typed.
void currency_now(Context& ctx, const std::string& code) {
    shell::Session& s = ctx.session();
    const std::int64_t row = s.settings().currency_row(code);
    if (row == 0) throw std::invalid_argument("货币表中没有代码" + code);
    ledger::with_revaluation(s.holdings(), [&] { s.settings().make_settlement_currency(row); });
    const std::string now = s.lookups().settlement_currency(), name = s.lookups().settlement_currency_name();
    if (ctx.options.json) std::cout << nlohmann::json{{"code", now}, {"name", name}}.dump() << "\n";
    else std::cout << now << "\t" << name << "\n";
}

// "settings types dividend-tax [LX] [--on|--off]": sets a type's option when asked, then
// prints the option of that type, or of every type.
void dividend_tax_option(Context& ctx, const std::string& lx, const std::string& set) {
    shell::Session& s = ctx.session();
    // chosen reads the type options again on each call and keeps only the given type, or all of
    // them when lx is empty; an unknown type throws.
    auto chosen = [&] {
        std::vector<reference::TypeOption> options = reference::type_options(s.db());
        if (!lx.empty()) std::erase_if(options, [&](const reference::TypeOption& o) { return o.lx != lx; });
        if (!lx.empty() && options.empty()) throw std::invalid_argument("类型表中没有类型码" + lx);
        return options;
    };
    if (!set.empty()) {
        if (lx.empty()) throw std::invalid_argument("--" + set + " 需要类型码");
        // Called here only to reject an unknown type before anything is written.
        chosen();
        // --on stores true, --off stores false.
        reference::set_dividend_tax_by_holding(s.db(), lx, set == "on");
    }
    nlohmann::json rows = nlohmann::json::array();
    // A second read, so the printed option already shows the value just set.
    for (const reference::TypeOption& o : chosen()) {
        // Text rows are printed as they come, while JSON rows are gathered and printed once as a
        // single array.
        if (!ctx.options.json)
            std::cout << o.lx << "\t" << o.lxm << "\t" << (o.dividend_tax_by_holding ? "是" : "否") << "\n";
        rows.push_back({{"lx", o.lx}, {"lxm", o.lxm}, {"dividend_tax_by_holding", o.dividend_tax_by_holding}});
    }
    if (ctx.options.json) std::cout << rows.dump() << "\n";
}

}  // namespace

void add_settings_commands(CLI::App& app, Context& ctx) {
    CLI::App* settings = app.add_subcommand("settings", "设置证券类型和代码等: 参考表和持仓文件 (打印写入的行数)")
                             ->require_subcommand(1);
    // Of the types page's commands, only update revalues the holdings.
    CLI::App* types = add_page(*settings, ctx, "types", "类型名表",
                               {{"update", "补充和更新: 用类型表更新持仓文件中类型名", &Settings::update_types, true},
                                {"append", "从持仓文件追加: 插入持仓文件中没有的类型", &Settings::append_types}});
    // Shared strings let the flag callbacks and the command callback see the same values after
    // parsing. set stays empty when neither flag is given, and then the command only prints.
    auto lx = std::make_shared<std::string>(), set = std::make_shared<std::string>();
    CLI::App* dividend_tax = types->add_subcommand(
        "dividend-tax", std::string(reference::kDividendTaxByHolding) + ": 打印各类型(或一个类型)的设置, 可改设");
    dividend_tax->add_option("LX", *lx, "类型码");
    dividend_tax->add_flag_callback(
        "--on", [set] { *set = "on"; }, "设为按持股期限计算");
    dividend_tax->add_flag_callback(
        "--off", [set] { *set = "off"; }, "设为派发时按所得税率扣税");
    dividend_tax->callback([&ctx, lx, set] { dividend_tax_option(ctx, *lx, *set); });
    // On the codes page, prices and list-prices revalue; append is wrapped in a lambda instead of
    // a member pointer.
    add_page(*settings, ctx, "codes", "代码价格表",
             {{"append", "从持仓文件追加: 插入持仓文件中本表没有的股票", [](Settings& s) { return s.append_codes(); }},
              {"regenerate", "从持仓文件再生 (从99起的代码保留)", &Settings::regenerate_codes},
              {"prices", "改持仓文件价格: 用本表更新持仓文件中股票名和当前价", &Settings::update_holding_prices, true},
              {"list-prices", "据总表更新价格: 用所有股票代码价格表更新本表", &Settings::update_list_prices, true}});
    add_page(*settings, ctx, "brokers", "券商代码表",
             {{"append", "从持仓文件追加", &Settings::append_brokers},
              {"names", "补充券商名: 用本表更新持仓文件中券商名", &Settings::update_broker_names},
              {"regenerate", "从持仓文件再生", &Settings::regenerate_brokers}});
    add_page(*settings, ctx, "ranges", "代码->类型表",
             {{"append", "从持仓追加类型", &Settings::append_range_types},
              {"types", "补持仓纪录类型: 用代码范围更新持仓文件中股票类型", &Settings::update_holding_types, true}});
    // Among the currency page's table commands only rates revalues; now is added beside them and
    // revalues by itself in currency_now.
    CLI::App* currency = add_page(*settings, ctx, "currency", "货币定义",
                                  {{"append", "从持仓文件追加帐户", &Settings::append_accounts},
                                   {"rates", "更新持仓文件货币比率", &Settings::update_currency_rates, true},
                                   {"regenerate", "从持仓文件再生", &Settings::regenerate_accounts}});
    auto code = std::make_shared<std::string>();
    CLI::App* now = currency->add_subcommand("now", "更改结算货币为这个货币 (先问), 打印结算货币的代码和名称");
    // The code is required, and currency_now throws when the table has no row for it.
    now->add_option("CODE", *code, "货币代码 (大小写不分)")->required();
    now->callback([&ctx, code] { currency_now(ctx, *code); });
}

}  // namespace durafin::cli
