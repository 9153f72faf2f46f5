/*
 * Holds the order window's state without widgets. Public fields mirror its boxes and labels, and
 * each method updates them when the window reports an event. open sets the side and mode; show
 * reads the broker, cash, buyable, shareholder and margin labels from Holdings and the lookups;
 * broker_chosen and account_chosen cascade down the pickers. The commands go to Orders inside
 * with_recalculation, so each order write and its recalculation share one database command.
 * distinct_open fills the broker and account pickers with one indexed seek per distinct value
 * instead of a scan.
 */
#include "core/ledger/order_form.h"

#include <algorithm>
#include <cmath>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/catalogue.h"

namespace durafin::ledger {

using tables::Tr2Row;

namespace {

// Amounts in ten-thousands with two decimals, cut rather than rounded.
std::string wan(std::int64_t x) { return general_format(std::trunc(static_cast<double>(x) * 0.01) * 0.01); }

// Shares that cash buys at price p; a count past 2^53 (a price near 0) cannot be shown.
std::string count(std::int64_t cash, double p) {
    try {
        return std::to_string(trunc_whole(static_cast<double>(cash) / p));
    } catch (const NumberOutOfRange&) {
        return "?????";
    }
}

std::optional<double> number_or_none(const std::string& text) {
    try {
        return parse_number(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// The picker lists give what a walk of the open rows in holdings order gives (a value each
// time it differs from the one added before), read from the index of that order instead:
// brokers and accounts are the distinct values, in order, each found by one seek past the
// one before; the shareholder codes of an account come from that account's rows alone, in
// holdings order (within an account: order number, code, date, row id).
std::vector<std::string> distinct_open(tables::Database& db, const char* column, const std::string& where,
                                       const std::vector<tables::Cell>& values) {
    const tables::TableDef& tr2 = Tr2Row::def();
    const std::string field = tables::sql_name(column);
    // Combines the caller's condition, the open-row filter of holdings order and a bound on the
    // column. With ORDER BY and LIMIT 1 each run yields the smallest value past the bound.
    const std::string head = "SELECT " + field + " FROM " + tables::sql_name(tr2.name) + " WHERE " + where + " AND " +
                             tr2.order("No_PC").where + " AND " + field;
    const std::string tail = " ? ORDER BY " + field + " LIMIT 1";
    std::vector<std::string> out;
    for (;;) {
        // The first seek uses >= with an empty bound, so it finds the smallest value; later seeks
        // use > the last value found. Example: brokers A, A, B give A, then B, then no row, which
        // ends the walk.
        SQLite::Statement& st = db.statement(head + (out.empty() ? " >=" : " >") + tail);
        int i = 1;
        // The caller's values fill the first placeholders, so the seek bound is always the last
        // one.
        for (const tables::Cell& v : values) tables::Database::bind(st, i++, v);
        st.bind(i, out.empty() ? std::string() : out.back());
        if (!st.executeStep()) return out;
        out.push_back(st.getColumn(0).getString());
        // Reset before the statement is bound and stepped again.
        st.reset();
    }
}

}  // namespace

std::string available_funds_text(std::int64_t a, std::int64_t b) {
    // Shows only B when A is at least B, otherwise the range. Example: a=500000, b=1200000 gives
    // "可用资金：50--120万元".
    if (a >= b) return "可用资金：" + wan(b) + "万元";
    return "可用资金：" + wan(a) + "--" + wan(b) + "万元";
}

std::string buyable_text(std::int64_t a, std::int64_t b, double p) {
    std::string na = p != 0 ? count(a, p) : "?????";
    std::string nb = p != 0 ? count(b, p) : "?????";
    if (a >= b) return "可买股票：" + nb + "股";
    return "可买股票：" + na + "--" + nb + "股";
}

// The cut to five characters truncates a long decimal tail rather than rounding it.
std::string margin_text(float ratio) { return "保证金:" + general_format(ratio).substr(0, 5) + "倍"; }

namespace {

// A stop of the recalculation has shown its message; the order command stands.
void recalculate(Holdings& holdings) {
    try {
        // Only Stopped is swallowed; any other error of the recalculation leaves the enclosing
        // command.
        holdings.up_calc();
    } catch (const Stopped&) {
    }
}

}  // namespace

void with_recalculation(Holdings& holdings, const std::function<void()>& command) {
    holdings.db().command([&] {
        // A stopped order command still gets its recalculation before the stop is passed on. Other
        // exceptions skip the recalculation.
        try {
            command();
        } catch (const Stopped&) {
            recalculate(holdings);
            throw;
        }
        recalculate(holdings);
    });
}

OrderForm::OrderForm(Orders& orders, Holdings& holdings, reference::StockList& stocks, Clock& clock)
    : orders_(orders), holdings_(holdings), stocks_(stocks), clock_(clock) {}

void OrderForm::open(const OrderFields& row, bool confirm, bool long_side) {
    fields = row;
    long_side_ = long_side;
    // The side comes from the caller, not from the row's own BS.
    fields.bs = long_side ? 1 : -1;
    name_label = row.code.empty() ? "" : stocks_.code_to_name(row.code);
    set_mode(confirm ? OrderMode::Confirm : OrderMode::NewOrder);
}

void OrderForm::set_mode(OrderMode mode) {
    mode_ = mode;
    if (mode == OrderMode::Confirm) {
        // Confirm mode takes the trade date from the order date and keeps the order number.
        fields.trade_date = fields.order_date.iso();
        return;
    }
    // A new order starts without a number, with a positive quantity ("-300" becomes "300") and
    // today's date. A quantity that does not parse is left as typed.
    fields.wth.clear();
    if (auto q = number_or_none(fields.quantity)) fields.quantity = general_format(std::fabs(*q));
    fields.trade_date = clock_.today().iso();
}

void OrderForm::toggle() { set_mode(mode_ == OrderMode::NewOrder ? OrderMode::Confirm : OrderMode::NewOrder); }

OrderForm::Enabled OrderForm::enabled() const {
    const bool fresh = mode_ == OrderMode::NewOrder;
    // The values follow the member order of Enabled. New-order mode enables the entry boxes and
    // only the chosen side's commands; confirm mode enables only cancel and confirm.
    return {fresh,
            fresh,
            fresh,
            fresh,
            fresh,
            fresh && long_side_,
            fresh && !long_side_,
            !fresh,
            !fresh,
            fresh ? ">" : "<"};
}

bool OrderForm::choose_long(bool long_side) {
    // Short is allowed only when the type permits overselling; otherwise the message is shown and
    // the side falls back to long.
    if (!long_side && !orders_.lookups().oversell(fields.lx)) {
        orders_.prompter().inform(kShortRefused);
        long_side = true;
    }
    long_side_ = long_side;
    fields.bs = long_side ? 1 : -1;
    return long_side_;
}

void OrderForm::show() {
    // Runs first because it may replace the account with the broker's first one, and the cash
    // figures below must be read for that account.
    refresh_broker();
    cash_a_ = holdings_.zjzhxj1(fields.qsdm, fields.zjzh);
    cash_b_ = holdings_.zjzhxj(fields.qsdm, fields.zjzh);
    funds_label = available_funds_text(cash_a_, cash_b_);
    refresh_buyable();
    shareholder_codes(fields.qsdm, fields.zjzh);
    margin_label = margin_text(orders_.lookups().lx_bzj_rate(fields.lx));
}

void OrderForm::refresh_broker() {
    broker_label = "券商:" + orders_.lookups().qsdm_to_qs(fields.qsdm);
    account_list = accounts(fields.qsdm);
    // An empty account list leaves the account as it is.
    if (!account_list.empty() && std::find(account_list.begin(), account_list.end(), fields.zjzh) == account_list.end())
        fields.zjzh = account_list.front();
}

void OrderForm::broker_chosen() {
    refresh_broker();
    account_chosen();
}

void OrderForm::account_chosen() {
    shareholder_codes(fields.qsdm, fields.zjzh);
    // With no shareholder codes the box keeps its value.
    if (!shareholders.empty()) fields.gddm = shareholders.back();
}

void OrderForm::refresh_buyable() {
    std::optional<double> p = trim(fields.price).empty() ? std::optional<double>(0) : number_or_none(fields.price);
    buyable_label = p ? buyable_text(cash_a_, cash_b_, *p) : "???";
}

void OrderForm::price_typed(const std::string& price) {
    fields.price = price;
    if (price.size() > 2) refresh_buyable();
    if (!number_or_none(price)) buyable_label = "???";
}

void OrderForm::code_typed(const std::string& code) {
    fields.code = code;
    const reference::StockList::Entry* stock = stocks_.find(code);
    // A known code with a nonzero list price fills the price. An unknown code shows the code
    // itself as its name, and only a known stock with price 0 gets the suspension message.
    if (stock && stock->price != 0) {
        name_label = stock->name;
        fields.price = typed_figure(stock->price);  // as typed: a 32-bit price without its binary tail
        refresh_buyable();
    } else {
        name_label = stock ? stock->name : code;
        if (stock) orders_.prompter().inform(kZeroListPrice);
        fields.price.clear();
        buyable_label = "???";
    }
    std::string lx = orders_.lookups().code_to_lx(code);
    if (lx != "???") type_chosen(lx);
}

void OrderForm::type_chosen(const std::string& lx) {
    fields.lx = lx;
    margin_label = margin_text(orders_.lookups().lx_bzj_rate(lx));
}

std::vector<std::string> OrderForm::brokers() { return distinct_open(orders_.db(), "QSDM", "\"QSDM\" < 'zzc'", {}); }

std::vector<TypeChoice> OrderForm::types() {
    std::vector<TypeChoice> out;
    for (const tables::Record& r : orders_.db().select(tables::table_def("lx")))
        out.push_back({r.text("Lx"), r.text("Lxm")});
    return out;
}

std::vector<std::string> OrderForm::accounts(const std::string& qsdm) {
    return distinct_open(orders_.db(), "ZJZH", "\"QSDM\" = ?", {tables::Cell(qsdm)});
}

std::vector<std::string> OrderForm::shareholder_codes(const std::string& qsdm, const std::string& zjzh) {
    std::vector<std::string> out;
    const tables::TableDef& tr2 = Tr2Row::def();
    SQLite::Statement& st =
        orders_.db().statement("SELECT \"GDDM\" FROM " + tables::sql_name(tr2.name) +
                               " WHERE \"QSDM\" = ? AND \"ZJZH\" = ? AND \"LX\" <> 'xj' AND " +
                               tr2.order("No_PC").where + " ORDER BY \"WTH\", \"CODE\", \"DATE1\", rowid");
    st.bind(1, qsdm);
    st.bind(2, zjzh);
    while (st.executeStep()) {
        std::string gddm = st.getColumn(0).getString();
        // Only repeats next to each other collapse, so G1, G1, G2, G1 gives G1, G2, G1.
        if (out.empty() || out.back() != gddm) out.push_back(std::move(gddm));
    }
    currency_label = to_upper_ascii(orders_.lookups().zjzh_to_bi(qsdm, zjzh));
    rate_label = general_format(orders_.lookups().zjzh_to_birate(qsdm, zjzh));
    shareholders = out;
    return out;
}

std::string OrderForm::buy() {
    // last_wth_ changes only if the order command returns a number.
    with_recalculation(holdings_, [&] { last_wth_ = orders_.buy(fields); });
    return last_wth_;
}

std::string OrderForm::sell() {
    with_recalculation(holdings_, [&] { last_wth_ = orders_.sell(fields); });
    return last_wth_;
}

void OrderForm::cancel() {
    // The number is saved before the command because confirm clears the box afterwards.
    last_wth_ = fields.wth;
    with_recalculation(holdings_, [&] { orders_.cancel(fields); });
}

void OrderForm::confirm() {
    last_wth_ = fields.wth;
    with_recalculation(holdings_, [&] { orders_.confirm(fields); });
    fields.wth.clear();
}

}  // namespace durafin::ledger
