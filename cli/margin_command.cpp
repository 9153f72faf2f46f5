// "margin": the futures margin calculator; prints the ratio box and with --store puts it
// into a type's margin ratio.
#include <iostream>

#include "cli/commands.h"
#include "core/reference/margin.h"

namespace durafin::cli {

namespace {

struct MarginArgs {
    // These defaults are the ones shown in the help texts: 1500, 10 and 3000. The ratio is kept as
    // text.
    long long per_lot = 1500, units = 10, price = 3000;
    std::string ratio, store;
};

}  // namespace

void add_margin_command(CLI::App& app, Context& ctx) {
    auto a = std::make_shared<MarginArgs>();
    CLI::App* m = app.add_subcommand("margin", "期货保证金计算");
    m->add_option("--per-lot", a->per_lot, "每手保证金金额 (默认1500)");
    m->add_option("--units", a->units, "每手包含交易单位数量 (默认10)");
    m->add_option("--price", a->price, "市价(单位交易额) (默认3000)");
    m->add_option("--ratio", a->ratio, "保证金比率 (不计算, 直接用这个数)");
    m->add_option("--store", a->store, "存入这个类型码的保证金比率");
    m->callback([&ctx, a] {
        shell::Session& s = ctx.session();
        reference::MarginForm form(s.db(), s.prompter());
        form.per_lot = a->per_lot, form.units = a->units, form.price = a->price;
        // The form calculates only when --ratio is absent. A given ratio is used exactly as typed.
        if (a->ratio.empty()) form.calculate();
        else form.ratio = a->ratio;
        std::cout << form.ratio << "\n";
        // The ratio is printed before it is stored, so it appears even if storing it fails.
        if (!a->store.empty()) form.store(a->store);
    });
}

}  // namespace durafin::cli
