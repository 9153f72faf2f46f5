// "quotes …": price updates from the exchanges' quote files and from quote programs' files.
// Counts, lists and prices go to stdout, messages to stderr.
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/ledger/revaluation.h"
#include "core/marketdata/exchange_quotes.h"
#include "core/marketdata/quote_sources.h"

namespace durafin::cli {

namespace {

// Updates prices from the two exchange files. The default paths come from exchange_files for the
// installation folder, and --sh or --sz replaces one of them. The update runs inside
// with_revaluation, and the counts are printed as JSON {"sh":n,"sz":m} or as three trimmed
// progress lines.
void exchange(Context& ctx, const std::string& sh, const std::string& sz) {
    shell::Session& s = ctx.session();
    marketdata::ExchangeFiles files = marketdata::exchange_files(s.installation_dir());
    if (!sh.empty()) files.shanghai = sh;
    if (!sz.empty()) files.shenzhen = sz;
    marketdata::ExchangeQuotes quotes(s.db(), s.settings());
    marketdata::ExchangeCounts n;
    ledger::with_revaluation(s.holdings(), [&] { n = quotes.update(files); });
    if (ctx.options.json) {
        std::cout << nlohmann::json{{"sh", n.shanghai}, {"sz", n.shenzhen}}.dump() << "\n";
        return;
    }
    std::cout << trim(marketdata::shanghai_progress(n.shanghai)) << "\n"
              << trim(marketdata::shenzhen_progress(n.shenzhen)) << "\n"
              << trim(marketdata::kUpdateDone) << "\n";
}

// Any mode other than update or show means both. The --mode option's IsMember check keeps other
// values out.
marketdata::Display display_of(const std::string& mode) {
    if (mode == "update") return marketdata::Display::UpdateOnly;
    if (mode == "show") return marketdata::Display::ShowOnly;
    return marketdata::Display::Both;
}

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cout << line << "\n";
}

void print_source(const marketdata::QuoteSource& s) {
    std::cout << s.hqcode << "\t" << s.hqname << "\t" << s.path << "\t" << s.note << "\n";
}

// Tests a day file's layout. If no length is found, the command stops before anything is stored.
// Otherwise the format is stored and the length and the current source's type are printed, and
// only then does a missing price type stop the command, so a length found without a type is still
// saved.
void format_test(Context& ctx, const std::string& file) {
    marketdata::QuoteSources& q = ctx.session().quote_sources();
    const marketdata::DayFormat f = marketdata::test_day_format(file, ctx.prompter());
    if (!f.length) throw Stopped("没法找到日期字段,放弃测试");
    q.store_format(f);
    std::cout << *f.length << "\t" << (q.current() ? trim(q.current()->type) : "") << "\n";
    if (!f.type) throw Stopped("抱歉,要么记录长度错了,要么你骗我,要么因为我能耐有限, 只好放弃!");
}

}  // namespace

void add_quote_commands(CLI::App& app, Context& ctx) {
    CLI::App* quotes =
        app.add_subcommand("quotes", "行情数据更新: 交易所行情文件和行情软件文件")->require_subcommand(1);

    // The options write into shared_ptr targets because the callbacks run after this function
    // returns. sh and sz stay empty unless given.
    auto sh = std::make_shared<std::string>(), sz = std::make_shared<std::string>();
    CLI::App* ex = quotes->add_subcommand("exchange", "根据交易所行情文件更新所有股票价格表, 再据总表更新价格");
    ex->add_option("--sh", *sh, "上海行情文件 (默认安装目录的SHOW2003.DBF)");
    ex->add_option("--sz", *sz, "深圳行情文件 (默认安装目录的SJSHQ.DBF)");
    ex->callback([&ctx, sh, sz] { exchange(ctx, *sh, *sz); });

    // --source KEY chooses that quote program first, for any of the commands below.
    auto key = std::make_shared<std::string>();
    quotes->add_option("--source", *key, "先选这个行情数据源 (软件码, 大小写不分)");
    // fallthrough lets --source be given after the subcommand's own arguments too, as in "quotes
    // price CODE --source KEY".
    quotes->fallthrough();
    // Each command that needs a source calls this first, so --source is applied and an unknown key
    // is rejected before any work. With no key, the session's current source stands.
    auto sources = [&ctx, key]() -> marketdata::QuoteSources& {
        marketdata::QuoteSources& q = ctx.session().quote_sources();
        if (!key->empty() && !q.choose(*key)) throw std::invalid_argument("没有软件码为" + *key + "的行情数据源");
        return q;
    };

    // One positional target is shared by source, path, price, code-table and format-test. Only one
    // quotes subcommand runs per command, so they never share it at once.
    auto arg = std::make_shared<std::string>();
    CLI::App* source = quotes->add_subcommand("source", "选行情数据源, 打印软件码, 软件名, 路径和注释");
    source->add_option("KEY", *arg, "软件码 (大小写不分)")->required();
    // source calls choose directly instead of sources(), because its KEY is itself the choice.
    source->callback([&ctx, arg] {
        marketdata::QuoteSources& q = ctx.session().quote_sources();
        if (!q.choose(*arg)) throw std::invalid_argument("没有软件码为" + *arg + "的行情数据源");
        print_source(*q.current());
    });
    CLI::App* path = quotes->add_subcommand("path", "改路径: 当前行情数据源的目录");
    path->add_option("DIR", *arg, "行情软件的目录")->required();
    path->callback([sources, arg] {
        marketdata::QuoteSources& q = sources();
        q.set_path(*arg);
        // With no current source there is nothing to print.
        if (q.current()) print_source(*q.current());
    });
    CLI::App* price =
        quotes->add_subcommand("price", "读价格函数: 一个代码的最近价格 (截到两位小数, -999999 为读不到)");
    price->add_option("CODE", *arg, "代码")->required();
    // cut_to_cents keeps two decimals. By the help text, -999999 means no price was read.
    price->callback([sources, arg] { std::cout << marketdata::cut_to_cents(sources().readprice(*arg)) << "\n"; });
    CLI::App* table = quotes->add_subcommand("code-table", "读代码表: 列出21字节记录的代码表 (代码 名称)");
    table->add_option("FILE", *arg, "代码表文件")->required();
    table->callback([arg] {
        for (const auto& [code, name] : marketdata::read_code_table(*arg, marketdata::kListedCodeTable))
            std::cout << code << " " << name << "\n";
    });
    CLI::App* test = quotes->add_subcommand("format-test", "K线文件格式测试: 打印并保存记录长度和价格数据类型");
    test->add_option("FILE", *arg, "K线文件")->required();
    test->callback([&ctx, sources, arg] {
        // Called only for its effect: the --source choice is made before the test stores its
        // format.
        sources();
        format_test(ctx, *arg);
    });

    // One --mode target is shared by mine, all and codes, defaulting to both.
    auto mode = std::make_shared<std::string>("both");
    const std::vector<std::string> modes = {"both", "update", "show"};
    // `revalues`: the update writes the holdings' prices (unless it only shows them), and
    // recalculates them in the same transaction.
    auto add_update = [&](const char* name, const char* help, bool revalues, auto run) {
        CLI::App* c = quotes->add_subcommand(name, help);
        c->add_option("--mode", *mode, "both 既更新也显示, update 只更新不显示, show 只显示不更新")
            ->check(CLI::IsMember(modes));
        c->callback([&ctx, sources, mode, run, revalues] {
            std::vector<std::string> lines;
            auto update = [&] { lines = run(sources(), display_of(*mode)); };
            // Only mine revalues, and not in show mode, where nothing is written. The lines are
            // printed after the transaction has ended.
            if (revalues && *mode != "show") ledger::with_revaluation(ctx.session().holdings(), update);
            else update();
            print_lines(lines);
        });
    };
    add_update("mine", "更新我的股票价 (打印 代码:价格)", true,
               [](marketdata::QuoteSources& q, marketdata::Display d) { return q.update_holdings(d); });
    add_update("all", "更新所有股票价 (打印 代码:价格)", false,
               [](marketdata::QuoteSources& q, marketdata::Display d) { return q.update_stock_list(d); });
    add_update("codes", "更新(补充)代码表 (打印 代码-名称)", false,
               [](marketdata::QuoteSources& q, marketdata::Display d) { return q.supplement_codes(d); });

    auto no_prices = std::make_shared<bool>(false), no_index = std::make_shared<bool>(false),
         codes = std::make_shared<bool>(false);
    CLI::App* dbf =
        quotes->add_subcommand("dbf", "read dbf: 交易所dbf行情库 (股票价格, 业绩文件中指数, 股票代码价格表)");
    dbf->add_flag("--no-prices", *no_prices, "不更新股票价格");
    dbf->add_flag("--no-index", *no_index, "不更新业绩文件中指数");
    dbf->add_flag("--codes", *codes, "也更新股票代码价格表");
    dbf->callback([&ctx, sources, no_prices, no_index, codes] {
        marketdata::QuoteSources& q = sources();
        auto read = [&] { q.read_dbf(!*no_prices, !*no_index, *codes); };
        // With --no-prices the read writes no stock prices, so it runs without the revaluation.
        if (*no_prices) read();
        else ledger::with_revaluation(ctx.session().holdings(), read);
    });
}

}  // namespace durafin::cli
