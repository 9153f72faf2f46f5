/*
 * Turns the order window's text fields into holdings rows. read checks widths and parses the
 * fields into OrderValues, adding names and rates from the lookups. enter writes an order row and
 * its frozen-funds cash row under one number in one database command. cancel finds that pair by
 * order number, broker and order date, and deletes both. Numbers made from the clock are kept
 * unique per broker by free_number. Lookups by number go through rows_of_number, which sorts its
 * few hits into holdings order.
 */
#include "core/ledger/orders.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/holdings_codes.h"

namespace durafin::ledger {

using tables::Tr2Row;

namespace {

float parse_field(const std::string& text, const char* label) {
    try {
        return static_cast<float>(parse_number(text));
    } catch (const std::invalid_argument&) {
        // Passes on the field's label so the message names the box that failed.
        throw std::invalid_argument(std::string(label) + "不是有效的数字: \"" + text + "\"");
    }
}

Date parse_date_field(const std::string& text, const char* label) {
    try {
        Date d = Date::parse(text);
        // An empty date counts as unparseable, so the same message covers it.
        if (d.empty()) throw DateError("");
        return d;
    } catch (const DateError&) {
        throw std::invalid_argument(std::string(label) + "不是有效的日期(yyyy-mm-dd): \"" + text + "\"");
    }
}

// The next whole number of the same length, leading zeros kept ("0999" gives "1000").
std::string next_number(std::string n) {
    // Counts up from the last digit with carry, like "1239" to "1240"; all nines have nowhere to
    // carry and throw.
    for (size_t i = n.size(); i-- > 0;) {
        if (n[i] != '9') {
            ++n[i];
            return n;
        }
        n[i] = '0';
    }
    throw std::invalid_argument("无法产生新的委托号: 已到" + std::string(n.size(), '9'));
}

// The open rows a condition on an order number names (a handful), in holdings order, as
// load_rows(db, "No_PC", c) gives them. They are found without that order, and the condition
// marks its other fields with a unary + (no index use), so that the lookup goes through the
// index that starts with the number instead of walking every row of the broker in holdings
// order; they are put in that order here.
std::vector<Tr2Row> rows_of_number(tables::Database& db, const tables::Condition& c) {
    const tables::TableDef& t = Tr2Row::def();
    SQLite::Statement& st = db.statement("SELECT rowid FROM " + tables::sql_name(t.name) + " WHERE (" +
                                         t.order("No_PC").where + ") AND (" + c.sql + ")");
    for (size_t i = 0; i < c.values.size(); ++i) tables::Database::bind(st, static_cast<int>(i + 1), c.values[i]);
    std::vector<std::int64_t> ids;
    while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
    // Reset once all ids are read, before the rows themselves are read.
    st.reset();
    std::vector<Tr2Row> rows;
    for (std::int64_t id : ids) rows.push_back(Tr2Row::from_record(*db.read(t, id)));
    // The holdings order: broker, account, number, code, then date as ISO text, and row id last to
    // break ties.
    const auto key = [](const Tr2Row& r) { return std::tie(r.qsdm, r.zjzh, r.wth, r.code); };
    std::sort(rows.begin(), rows.end(), [&](const Tr2Row& a, const Tr2Row& b) {
        if (key(a) != key(b)) return key(a) < key(b);
        const std::string da = a.date1.iso(), db_ = b.date1.iso();
        return da != db_ ? da < db_ : a.row_id < b.row_id;
    });
    return rows;
}

}  // namespace

Orders::Orders(tables::Database& db, reference::Lookups& lookups, reference::StockList& stocks, Prompter& prompter,
               Clock& clock)
    : db_(db), lookups_(lookups), stocks_(stocks), prompter_(prompter), clock_(clock) {}

OrderValues Orders::read(const OrderFields& f) {
    const tables::TableDef& t = Tr2Row::def();
    for (const auto& [field, text] : {std::pair{"QSDM", &f.qsdm},
                                      {"ZJZH", &f.zjzh},
                                      {"GDDM", &f.gddm},
                                      {"WTH", &f.wth},
                                      {"CODE", &f.code},
                                      {"LX", &f.lx}})
        tables::check_fits(t, field, *text);  // a longer value would be cut into another account's
    OrderValues v;
    v.qsdm = trim(f.qsdm);
    v.zjzh = trim(f.zjzh);
    v.gddm = trim(f.gddm);
    v.lx = trim(f.lx);
    // Any BS other than -1 counts as a buy.
    v.bs = f.bs == -1 ? -1 : 1;
    v.code = trim(f.code);
    v.wth = trim(f.wth);
    v.quantity = parse_field(f.quantity, "数量");
    v.price = parse_field(f.price, "价格");
    v.trade_date = parse_date_field(f.trade_date, "交易日期");
    v.order_date = f.order_date;
    v.qs = lookups_.qsdm_to_qs(v.qsdm);
    v.lxm = lookups_.lx_to_lxm(v.lx);
    v.name = stocks_.code_to_name(v.code);
    if (v.price < 0) throw std::invalid_argument("价格不能是负数: \"" + f.price + "\"");
    // Value is the float product of quantity and price; a product too large for a float gives
    // infinity and is refused below.
    v.value = v.quantity * v.price;
    if (!std::isfinite(v.value)) throw std::invalid_argument("数量乘价格超出数值范围");
    v.birate = lookups_.zjzh_to_birate(v.qsdm, v.zjzh);
    return v;
}

Tr2Row Orders::order_row(const OrderValues& v, const std::string& wth, float quantity) {
    Tr2Row r;
    r.wth = wth;
    r.qsdm = v.qsdm, r.qs = v.qs, r.zjzh = v.zjzh, r.gddm = v.gddm;
    r.code = v.code, r.name = v.name, r.lx = v.lx, r.lxm = v.lxm, r.bs = v.bs;
    r.amt = quantity;
    r.price1 = r.price2 = v.price;
    r.date1 = r.date2 = v.trade_date;
    r.birate = v.birate;
    // The discount ratio comes from the order's type.
    r.zk_rate = lookups_.lx_to_zk_rate(v.lx);
    return r;
}

Tr2Row Orders::frozen_row(const OrderValues& v, const std::string& wth, const Date& date1, float quantity) {
    Tr2Row r;
    r.wth = wth;
    r.qsdm = v.qsdm, r.qs = v.qs, r.zjzh = v.zjzh, r.gddm = v.gddm;
    r.code = r.lx = tables::kCashCode;
    r.name = r.lxm = "现金";
    r.cj_dh = kFrozenFunds;
    r.bs = 1;
    // The frozen amount is the margin ratio times the negated signed value. Example: buying 100 at
    // 10 with ratio 1 gives -1000; selling gives +1000.
    r.amt = lookups_.lx_bzj_rate(v.lx) * (-quantity * v.price);
    r.price1 = r.price2 = 1.0;
    r.date1 = r.date2 = date1;
    r.birate = v.birate;
    return r;
}

std::string Orders::enter(const OrderFields& f, bool buying) {
    // An order without a code stops before any field is parsed.
    if (trim(f.code).empty()) stop_with(prompter_, kNoCode);
    OrderValues v = read(f);
    // The negated test also refuses a quantity that parsed as NaN.
    if (!(v.quantity > 0)) throw std::invalid_argument("数量必须大于0: \"" + f.quantity + "\"");
    std::string wth = v.wth;
    const bool generated = wth.empty();
    if (buying) {
        // Buy numbers are the minute stamp plus a counter. The counter grows with every buy, even
        // one with a typed number; sell numbers use a second stamp instead.
        if (generated) wth = clock_.now().yymmddhhnn() + std::to_string(counter_);
        ++counter_;
    } else if (generated) {
        wth = clock_.now().mmddhhnnss();
    }
    const float quantity = buying ? v.quantity : -v.quantity;
    Tr2Row order = order_row(v, wth, quantity);
    db_.command([&] {
        // The free-number check runs inside the command, so the check and the save see the same
        // rows; typed numbers are used as given.
        if (generated) order.wth = free_number(v.qsdm, order.wth);
        tables::save_row(db_, order);
        // The frozen row takes the final, possibly advanced, number of its order row.
        Tr2Row frozen = frozen_row(v, order.wth, v.trade_date, quantity);
        tables::save_row(db_, frozen);
    });
    prompter_.acknowledge(buying ? kBuyDone : kSellDone);
    return order.wth;  // as stored: cut to the width of the field
}

std::string Orders::free_number(const std::string& qsdm, std::string wth) {
    const size_t width = static_cast<size_t>(Tr2Row::def().field("WTH").width);
    // Cutting before the check makes the comparison use the value the field will store.
    if (wth.size() > width) wth.resize(width);  // digits only, so a byte cut is a character cut
    // A number is taken if any row of the broker holds it as an order number or in CJ_DH.
    while (db_.count(Tr2Row::def(), {"\"QSDM\" = ? AND (\"WTH\" = ? OR \"CJ_DH\" = ?)", {qsdm, wth, wth}}) > 0)
        wth = next_number(wth);
    return wth;
}

std::string Orders::buy(const OrderFields& f) { return enter(f, true); }

std::string Orders::sell(const OrderFields& f) { return enter(f, false); }

std::optional<Tr2Row> Orders::find_row(const std::string& wth, const std::string& qsdm, const Date& date1,
                                       const std::string& code, std::optional<int> bs) {
    tables::Condition c;
    c.sql = "\"WTH\" = ? AND +\"QSDM\" = ? AND +\"DATE1\" = ?";
    c.values = {tables::Cell(wth), tables::Cell(qsdm), tables::Cell(date1.iso())};
    if (!code.empty()) {
        c.sql += " AND +\"CODE\" = ?";
        c.values.push_back(code);
    }
    if (bs) {
        c.sql += " AND +\"BS\" = ?";
        // BS is bound as an integer to match the stored field.
        c.values.emplace_back(std::in_place_type<std::int64_t>, *bs);
    }
    auto rows = rows_of_number(db_, c);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::optional<Tr2Row> Orders::frozen_of(const Tr2Row& order) {
    auto rows = rows_of_number(db_, {"\"WTH\" = ? AND +\"QSDM\" = ? AND +\"DATE1\" = ? AND +\"CODE\" = 'xj'",
                                     {order.wth, order.qsdm, order.date1.iso()}});
    if (rows.empty()) return std::nullopt;
    // Recomputes, in floats as frozen_row did, the amount this order would have frozen, so that
    // the matching cash row is preferred among several with the same number.
    const float frozen =
        lookups_.lx_bzj_rate(order.lx) * (-static_cast<float>(order.amt) * static_cast<float>(order.price1));
    for (const Tr2Row& r : rows)
        if (r.amt == static_cast<double>(frozen)) return r;
    // With no exact match, the first cash row in holdings order is taken.
    return rows.front();
}

void Orders::cancel_rows(const OrderValues& v) {
    // The rows are looked up by the order date, not the trade date.
    tables::Condition c{"\"WTH\" = ? AND +\"QSDM\" = ? AND +\"DATE1\" = ? AND +\"CODE\" <> 'xj'",
                        {v.wth, v.qsdm, v.order_date.iso()}};
    if (!v.code.empty()) {
        c.sql += " AND +\"CODE\" = ?";
        c.values.emplace_back(v.code);
    }
    auto orders = rows_of_number(db_, c);
    // The order row is looked for before anything is deleted, so a cancel that cannot find
    // it changes nothing.
    if (orders.empty()) stop_with(prompter_, kOrderNotFound);
    const Tr2Row& order = orders.front();
    if (std::optional<Tr2Row> frozen = frozen_of(order)) tables::delete_row(db_, *frozen);
    else if (!prompter_.ask_default_no(kFrozenMissing)) throw Stopped(kFrozenMissing);
    tables::delete_row(db_, order);
}

void Orders::cancel(const OrderFields& f) {
    OrderValues v = read(f);
    // Without an order number there is nothing to find, so the cancel stops with its message.
    if (v.wth.empty()) stop_with(prompter_, kNoOrderNumber);
    db_.command([&] { cancel_rows(v); });
    prompter_.acknowledge(kCancelDone);
}

}  // namespace durafin::ledger
