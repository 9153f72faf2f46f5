// "order buy|sell|cancel|confirm": orders entered by hand, as the order window enters them;
// each runs the holdings recalculation afterwards, in the same command.
#include <iostream>

#include "cli/commands.h"
#include "core/common/numbers.h"
#include "core/ledger/order_form.h"

namespace durafin::cli {

namespace {

using tables::Tr2Row;

// The options of one order subcommand, filled by CLI11 while it parses. An empty text field means
// the option was not given, and row 0 means no --row. Each subcommand owns its copy through a
// shared_ptr, so the callback can still reach it after setup has returned.
struct OrderArgs {
    std::string qsdm, zjzh, gddm, code, qty, price, date, wth, lx;
    std::int64_t row = 0;
    bool is_short = false;
};

// Turns a buy's or sell's options into order fields. An empty --date takes today's date from the
// context's clock, an empty --lx is looked up from the code, and --short gives bs -1 instead of 1.
// A short order whose type code the lookups refuse for overselling goes to stop_with with
// kShortRefused before any order call.
ledger::OrderFields new_order(Context& ctx, const OrderArgs& a) {
    ledger::OrderFields f;
    f.qsdm = a.qsdm, f.zjzh = a.zjzh, f.gddm = a.gddm, f.code = a.code;
    f.quantity = a.qty, f.price = a.price, f.wth = a.wth;
    f.trade_date = a.date.empty() ? ctx.clock().today().iso() : a.date;
    shell::Session& s = ctx.session();
    f.lx = a.lx.empty() ? s.lookups().code_to_lx(a.code) : a.lx;
    f.bs = a.is_short ? -1 : 1;
    if (a.is_short && !s.lookups().oversell(f.lx)) {
        stop_with(s.prompter(), ledger::kShortRefused);
    }
    return f;
}

// Narrows a condition by a field when the option was given.
void narrow(tables::Condition& c, const char* sql, const std::string& value) {
    // An empty value adds nothing, so the condition keeps matching every broker or every code.
    if (value.empty()) return;
    c.sql += sql;
    c.values.emplace_back(value);
}

// "第3行 券商gtja 代码600000 数量-100 日期2026-12-11", one line per pending order.
std::string list_orders(const std::vector<Tr2Row>& rows) {
    std::string s;
    for (const Tr2Row& r : rows)
        s += "\n  --row " + std::to_string(r.row_id) + "  券商" + r.qsdm + " 代码" + r.code + " 数量" +
             general_format(r.amt) + " 日期" + r.date1.iso();
    return s;
}

// The pending order with this number, as the main window's order list gives it. Several
// orders with the number (two "0???" remainders of one broker, say) are listed, and
// --qsdm, --code or --row chooses one.
ledger::OrderFields pending_order(Context& ctx, const OrderArgs& a) {
    // Rows with code 'xj' are left out, whatever options were given.
    tables::Condition c{"\"WTH\" = ? AND \"CODE\" <> 'xj'", {a.wth}};
    narrow(c, " AND \"QSDM\" = ?", a.qsdm);
    narrow(c, " AND \"CODE\" = ?", a.code);
    // Row 0 is the option's default and adds no condition. The id is bound as an integer, not as
    // text.
    if (a.row != 0) {
        c.sql += " AND rowid = ?";
        c.values.emplace_back(std::in_place_type<std::int64_t>, a.row);
    }
    auto rows = tables::load_rows<Tr2Row>(ctx.session().db(), "No_PC", c);
    // Finding no order and finding several both fail with invalid_argument. The second case lists
    // each match with its --row, so the command can be rerun for one of them.
    if (rows.empty()) throw std::invalid_argument("没有委托号为" + a.wth + "的未确认委托");
    if (rows.size() > 1)
        throw std::invalid_argument("委托号" + a.wth + "有" + std::to_string(rows.size()) +
                                    "个未确认委托, 请用--code或--row指定:" + list_orders(rows));
    const Tr2Row& r = rows.front();
    ledger::OrderFields f;
    f.qsdm = r.qsdm, f.zjzh = r.zjzh, f.gddm = r.gddm, f.code = r.code, f.lx = r.lx, f.bs = r.bs;
    f.wth = r.wth;
    // Quantity and price default to the stored order's values, turned back into text by
    // general_format so they take the same path as typed values. The trade date defaults to the
    // order date.
    f.quantity = a.qty.empty() ? general_format(r.amt) : a.qty;
    f.price = a.price.empty() ? general_format(r.price1) : a.price;
    f.order_date = r.date1;
    f.trade_date = a.date.empty() ? r.date1.iso() : a.date;
    return f;
}

// Registers buy or sell. Both have the same options and differ only in which Orders call the
// callback makes.
void add_new_order(CLI::App* order, Context& ctx, const char* name, const char* help, bool buying) {
    auto a = std::make_shared<OrderArgs>();
    CLI::App* o = order->add_subcommand(name, help);
    o->add_option("--qsdm", a->qsdm, "券商代码")->required();
    o->add_option("--zjzh", a->zjzh, "资金帐号")->required();
    o->add_option("--gddm", a->gddm, "股东代码")->required();
    o->add_option("--code", a->code, "证券代码")->required();
    o->add_option("--qty", a->qty, "数量")->required();
    o->add_option("--price", a->price, "价格")->required();
    o->add_option("--date", a->date, "交易日期 (默认今天)");
    o->add_option("--wth", a->wth, "委托号 (默认由程序产生)");
    o->add_option("--lx", a->lx, "类型码 (默认按代码查)");
    o->add_flag("--short", a->is_short, "卖空开仓/平仓 (只适合期货)");
    // ctx is captured by reference, so the Context must outlive the parse and the callback.
    o->callback([&ctx, a, buying] {
        ledger::OrderFields f = new_order(ctx, *a);
        std::string wth;
        ledger::Orders& orders = ctx.session().orders();
        // The order and the recalculation are one command; the number shows once it is kept.
        ledger::with_recalculation(ctx.session().holdings(), [&] { wth = buying ? orders.buy(f) : orders.sell(f); });
        // This is reached only after with_recalculation returns, so a failure in the order or in
        // the recalculation prints no number.
        std::cout << wth << "\n";
    });
}

// Registers cancel or confirm. Only confirm takes --date, --qty and --price, which override the
// stored order's values.
void add_pending_order(CLI::App* order, Context& ctx, const char* name, const char* help, bool confirming) {
    auto a = std::make_shared<OrderArgs>();
    CLI::App* o = order->add_subcommand(name, help);
    o->add_option("--wth", a->wth, "委托号")->required();
    o->add_option("--qsdm", a->qsdm, "券商代码");
    o->add_option("--code", a->code, "证券代码 (同一委托号有多个委托时)");
    o->add_option("--row", a->row, "记录号 (同一委托号有多个委托时)");
    if (confirming) {
        o->add_option("--date", a->date, "交易日期 (默认委托日期)");
        o->add_option("--qty", a->qty, "数量 (默认委托数量, 卖出为负)");
        o->add_option("--price", a->price, "成交价格 (默认委托价格)");
    }
    o->callback([&ctx, a, confirming] {
        ledger::OrderFields f = pending_order(ctx, *a);
        ledger::Orders& orders = ctx.session().orders();
        // Cancel and confirm also run inside with_recalculation, so the holdings are recalculated
        // in the same command.
        ledger::with_recalculation(ctx.session().holdings(),
                                   [&] { confirming ? orders.confirm(f) : orders.cancel(f); });
    });
}

}  // namespace

// order requires exactly one of its four subcommands. The bool passed chooses buy over sell and
// confirm over cancel.
void add_order_commands(CLI::App& app, Context& ctx) {
    CLI::App* order = app.add_subcommand("order", "委托: 买入、卖出、取消和确认结算")->require_subcommand(1);
    add_new_order(order, ctx, "buy", "买入或做多开仓 (--short: 卖空开仓)", true);
    add_new_order(order, ctx, "sell", "卖出或做多平仓 (--short: 卖空平仓)", false);
    add_pending_order(order, ctx, "cancel", "取消委托", false);
    add_pending_order(order, ctx, "confirm", "确认结算", true);
}

}  // namespace durafin::cli
