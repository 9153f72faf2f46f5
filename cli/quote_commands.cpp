// "quotes …": price updates from the exchanges' quote files and from quote programs' files.
// Counts, lists and prices go to stdout, messages to stderr.
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/common/text.h"
#include "core/marketdata/exchange_quotes.h"

namespace durafin::cli {

namespace {

void exchange(Context& ctx, const std::string& sh, const std::string& sz) {
    shell::Session& s = ctx.session();
    marketdata::ExchangeFiles files = marketdata::exchange_files(s.installation_dir());
    if (!sh.empty()) files.shanghai = sh;
    if (!sz.empty()) files.shenzhen = sz;
    marketdata::ExchangeQuotes quotes(s.db(), s.settings());
    const marketdata::ExchangeCounts n = quotes.update(files);
    if (ctx.options.json) {
        std::cout << nlohmann::json{{"sh", n.shanghai}, {"sz", n.shenzhen}}.dump() << "\n";
        return;
    }
    std::cout << trim(marketdata::shanghai_progress(n.shanghai)) << "\n"
              << trim(marketdata::shenzhen_progress(n.shenzhen)) << "\n"
              << trim(marketdata::kUpdateDone) << "\n";
}

}  // namespace

void add_quote_commands(CLI::App& app, Context& ctx) {
    CLI::App* quotes = app.add_subcommand("quotes", "行情数据更新: 交易所行情文件和行情软件文件")->require_subcommand(1);

    auto sh = std::make_shared<std::string>(), sz = std::make_shared<std::string>();
    CLI::App* ex = quotes->add_subcommand("exchange", "根据交易所行情文件更新所有股票价格表, 再据总表更新价格");
    ex->add_option("--sh", *sh, "上海行情文件 (默认安装目录的SHOW2003.DBF)");
    ex->add_option("--sz", *sz, "深圳行情文件 (默认安装目录的SJSHQ.DBF)");
    ex->callback([&ctx, sh, sz] { exchange(ctx, *sh, *sz); });
}

}  // namespace durafin::cli
