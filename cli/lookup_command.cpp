// "lookup KIND VALUE...": the reference lookups, the result alone on stdout.
#include <functional>
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "core/common/numbers.h"

namespace durafin::cli {

namespace {

// Kinds that take one value go through the table below, and numeric results are printed with
// `general_format`. birate and bi take a broker code and a fund account. Any other kind throws,
// listing the accepted kinds.
std::string lookup(shell::Session& s, const std::string& kind, const std::vector<std::string>& v) {
    reference::Lookups& l = s.lookups();
    using One = std::function<std::string(const std::string&)>;
    // The table is rebuilt on each call. Its lambdas capture `l` and `s` by reference and are used
    // only within this call.
    const std::map<std::string, One> one = {
        {"lxm", [&](const std::string& x) { return l.lx_to_lxm(x); }},
        {"zk_rate", [&](const std::string& x) { return general_format(l.lx_to_zk_rate(x)); }},
        {"sxf_rate", [&](const std::string& x) { return general_format(l.lx_to_sxf_rate(x)); }},
        {"yhs_rate", [&](const std::string& x) { return general_format(l.lx_to_yhs_rate(x)); }},
        {"bzj_rate", [&](const std::string& x) { return general_format(l.lx_bzj_rate(x)); }},
        {"qs", [&](const std::string& x) { return l.qsdm_to_qs(x); }},
        {"name", [&](const std::string& x) { return l.code_to_name(x); }},
        {"lx", [&](const std::string& x) { return l.code_to_lx(x); }},
        {"price", [&](const std::string& x) { return general_format(s.stocks().code_to_price(x)); }},
    };
    if (auto it = one.find(kind); it != one.end()) {
        // Exactly one value is required: none or several throws before any lookup.
        if (v.size() != 1) throw std::invalid_argument(kind + "需要一个值");
        return it->second(v[0]);
    }
    if (kind == "birate" || kind == "bi") {
        if (v.size() != 2) throw std::invalid_argument(kind + "需要券商代码和资金帐号两个值");
        // bi returns its text unchanged. birate is a number and goes through `general_format`.
        return kind == "bi" ? l.zjzh_to_bi(v[0], v[1]) : general_format(l.zjzh_to_birate(v[0], v[1]));
    }
    throw std::invalid_argument("不认识的查找类别: " + kind +
                                " (lxm, zk_rate, sxf_rate, yhs_rate, bzj_rate, qs, name, lx, birate, bi, price)");
}

}  // namespace

void add_lookup_command(CLI::App& app, Context& ctx) {
    auto kind = std::make_shared<std::string>();
    auto values = std::make_shared<std::vector<std::string>>();
    CLI::App* l = app.add_subcommand("lookup", "按代码查找名称、费率、类型和货币");
    l->add_option("kind", *kind, "lxm zk_rate sxf_rate yhs_rate bzj_rate qs name lx birate bi price")->required();
    l->add_option("values", *values, "代码 (birate和bi: 券商代码 资金帐号)");
    // Only the result and a newline go to stdout.
    l->callback([&ctx, kind, values] { std::cout << lookup(ctx.session(), *kind, *values) << "\n"; });
}

}  // namespace durafin::cli
