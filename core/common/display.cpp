/*
 * Formats numbers by the kind of figure a column holds. figure_of finds a column name, trimmed and
 * upper-cased, in the named lists and falls back to Quantity; show_figure then calls the matching
 * show function. Each show function prints non-finite values through general_format. widest_figure
 * gives a sample text for each kind.
 */
#include "core/common/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin {

namespace {

// A value written from a 32-bit working value comes back widened (76.879997253418); the
// value shown is the decimal it was typed as. Other values stay as they are.
double as_typed(double x) { return std::isfinite(x) ? parse_number(typed_figure(x)) : x; }

// Values at or beyond kWholeLimit never count as whole.
bool whole(double x) { return std::fabs(x) < kWholeLimit && std::trunc(x) == x; }

// The column names of each kind; every other number column is a quantity (the index levels
// SZ and SHZ of the fund ledger among them).
struct Named {
    Figure kind;
    std::vector<std::string_view> names;
};

const std::vector<Named>& named_columns() {
    // Built once, on the first call.
    static const std::vector<Named> named = {
        // money: the stored fields, then the program's column titles
        {Figure::Money,
         {"COST1",    "COST2",  "COST3",    "INCOME", "SXF",   "YHS",    "INPUT",  "FUND",     "DMONEY",
          "TICH",     "BXFUND", "ASSET",    "成本",   "市值",  "增值",   "交易费", "成交金额", "折扣价值",
          "投入金额", "进出额", "可取资金", "价值1",  "价值2", "手续费", "印花税"}},
        {Figure::Rate, {"INC", "PER", "ZZL", "增值率", "增值%", "比例", "投资比例", "市值百分比", "折扣百分比"}},
        {Figure::UnitPrice, {"PRICE", "L_PRICE", "A_PRICE", "买价", "卖价"}},
        {Figure::SharePrice, {"PRICE1", "PRICE2", "价格1", "价格2", "成交价", "均价1", "均价2", "成本价", "当前价"}},
    };
    return named;
}

bool fund_ledger_table(std::string_view table) {
    // Lower-cased first, so "FUND2.DB" and "Tich" both match.
    const std::string t = to_lower_ascii(table);
    return t == "fund2" || t == "fund2.db" || t == "tich" || t == "tich.db";
}

}  // namespace

std::string show_money(double x) { return std::isfinite(x) ? grouped(x, 2) : general_format(x); }

std::string show_quantity(double x) {
    if (!std::isfinite(x) || whole(x)) return general_format(x);
    // A fraction that a float holds exactly is printed from the float through general_format; any
    // other fraction is printed with at most 6 decimals.
    const auto f = static_cast<float>(x);
    return static_cast<double>(f) == x ? general_format(f) : at_most_decimals(x, 6);
}

std::string show_rate(double x) { return std::isfinite(x) ? fixed(x, 2) : general_format(x); }

std::string show_unit_price(double x) { return std::isfinite(x) ? fixed(x, 4) : general_format(x); }

std::string show_share_price(double x) {
    return std::isfinite(x) ? at_most_decimals(as_typed(x), 3) : general_format(x);
}

std::string show_figure(Figure kind, double x) {
    switch (kind) {
        case Figure::Money: return show_money(x);
        case Figure::Rate: return show_rate(x);
        case Figure::UnitPrice: return show_unit_price(x);
        case Figure::SharePrice: return show_share_price(x);
        case Figure::Quantity: break;
    }
    return show_quantity(x);
}

std::string typed_figure(double x) {
    const auto f = static_cast<float>(x);
    return std::isfinite(x) && static_cast<double>(f) == x ? general_format(f) : general_format(x);
}

Figure figure_of(std::string_view column, std::string_view table) {
    // ASCII upper-casing lets "price" match "PRICE" and leaves Chinese names unchanged.
    const std::string name = to_upper_ascii(trim(column));
    for (const Named& n : named_columns()) {
        if (std::find(n.names.begin(), n.names.end(), name) == n.names.end()) continue;
        // Outside the fund ledger tables (fund2 and tich, with or without .db), unit-price names
        // mean share prices. An empty table name keeps UnitPrice.
        if (n.kind == Figure::UnitPrice && !table.empty() && !fund_ledger_table(table)) return Figure::SharePrice;
        return n.kind;
    }
    return Figure::Quantity;
}

std::string widest_figure(Figure kind) {
    switch (kind) {
        // The money and quantity samples are built on the 32-bit integer minimum, with two
        // decimals for money.
        case Figure::Money: return "-2,147,483,648.00";
        case Figure::Rate: return "-99999.99";
        case Figure::UnitPrice: return "9999.9999";
        case Figure::SharePrice: return "99999.999";
        case Figure::Quantity: break;
    }
    return "-2147483648";
}

}  // namespace durafin
