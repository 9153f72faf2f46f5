#include "core/fund/investor_returns.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/fund/fund_ledger.h"

namespace durafin::fund {

namespace {

// A row as the units held on a day need it: its date, units and withdrawal serial.
struct UnitRow {
    int dt;
    double unit;
    int czxh;
};

// Everything read of one holder's rows.
struct Holder {
    std::string name;
    std::vector<UnitRow> units;   // every row up to the end of the span
    std::vector<CashFlow> flows;  // from the first row in the span: the net money of each day, in negative
    double first_price = 0;       // the unit price the first row of the span paid
    double opening = 0;           // the value held the day before the span, put in on its first day
};

// The fund's total value and unit price after the rows added so far: the last market row's
// total and price, plus the money paid in and out since (payments never move the price).
// So rows added after the last recalculation, whose totals are not written yet, count too.
struct FundState {
    double market_fund = 0, paid_since = 0, price = 0;
    bool market_seen = false, market_priced = false;  // a market row read; one with a price

    void add(bool market, double input, double row_price, double fund) {
        if (market) market_fund = fund, paid_since = 0, market_seen = true, market_priced |= row_price != 0;
        else paid_since += input;
        // A market row written today has its price only after the recalculation.
        if (row_price != 0 && (market || !market_seen)) price = row_price;
    }
    double total() const { return market_fund + paid_since; }
};

// The net money of a day: payments of one day are added into one flow.
void add_flow(std::vector<CashFlow>& flows, const Date& dt, double input) {
    if (!flows.empty() && flows.back().date == dt) flows.back().amount -= input;
    else flows.push_back({dt, -input});
}

// The manager holds the "@@@" rows and the money of other managed accounts ("$" rows).
std::string holder_of(const std::string& pycode) {
    return pycode == kManagerCode || pycode.starts_with('$') ? kManagerCode : pycode;
}

class Returns {
public:
    // With `only`, the rows of that investor and the market rows alone are read: enough for
    // that investor's line, when the ledger has a market row to price it by.
    Returns(tables::Database& db, const ReturnSpan& span, const std::string& only = "") : span_(span) {
        if (!span.from.empty() && !span.to.empty() && span.to < span.from) throw std::invalid_argument(kFromAfterTo);
        read(db, only);
    }

    // Whether the price at the end came from a market row, and so is the same whichever
    // investors' rows were read.
    bool priced_by_market() const { return at_end_.market_priced; }

    std::vector<InvestorReturn> lines() {
        std::vector<InvestorReturn> out;
        if (last_.empty()) return out;
        const Date start = span_.from.empty() ? Date() : span_.from;
        double investors_value = 0, investors_opening = 0;
        for (auto& [code, h] : holders_) {
            if (code == kManagerCode) continue;
            if (!start.empty()) h.opening = units_on(h, start.serial() - 1) * opening_.price;
            investors_opening += h.opening;
            investors_value += units_on(h, end_.serial()) * at_end_.price;
        }
        if (auto m = holders_.find(kManagerCode); m != holders_.end() && !start.empty())
            m->second.opening = opening_.total() - investors_opening;
        InvestorReturn whole;
        whole.name = kWholeFund;
        for (auto& [code, h] : holders_) {
            const double value =
                code == kManagerCode ? at_end_.total() - investors_value : units_on(h, end_.serial()) * at_end_.price;
            if (h.flows.empty() && h.opening == 0) continue;
            out.push_back(line(code, h, value));
            whole.money_in += out.back().money_in, whole.money_out += out.back().money_out;
        }
        fund_.opening = start.empty() ? 0 : opening_.total();
        whole.value = to_decimals(at_end_.total(), 2);
        whole.gain = to_decimals(whole.value + whole.money_out - whole.money_in, 2);
        rates(whole, fund_);
        out.push_back(whole);
        return out;
    }

private:
    const ReturnSpan span_;
    std::map<std::string, Holder> holders_;
    Holder fund_;                             // every payment of the span
    std::unordered_map<int, int> closed_on_;  // withdrawal serial -> the day of its withdrawal
    Date last_, end_;                         // the last row read; the end of the span
    FundState at_end_, opening_;              // at the end; the day before the span

    void read(tables::Database& db, const std::string& only) {
        tables::Condition to;
        if (!span_.to.empty()) to = {"\"DT\" <> '' AND \"DT\" <= ?", {span_.to.iso()}};
        if (!only.empty()) {
            to.sql += std::string(to.empty() ? "" : " AND ") + "\"PYCODE\" IN (?, ?)";
            to.values.push_back(tables::Cell(only)), to.values.push_back(tables::Cell(std::string(kMarketCode)));
        }
        LedgerColumns c(db, {"DT", "PYCODE", "NAME", "INPUT", "UNIT", "PRICE", "FUND", "CZXH"}, to);
        std::string pycode, name;
        while (c.next()) {
            const Date dt = c.date();
            c.text(pycode), c.text(name);
            const double input = c.number(), unit = c.number(), price = c.number(), fund = c.number();
            const int czxh = c.integer();
            if (dt.empty()) continue;
            pycode = trim(pycode);
            last_ = dt;
            at_end_.add(pycode == kMarketCode, input, price, fund);
            if (!span_.from.empty() && dt < span_.from) opening_ = at_end_;
            if (czxh > 0 && input < 0 && !closed_on_.contains(czxh)) closed_on_[czxh] = dt.serial();
            if (pycode == kMarketCode) continue;
            Holder& h = holders_[holder_of(pycode)];
            if (h.name.empty()) h.name = trim(name);
            h.units.push_back({dt.serial(), unit, czxh});
            if (!span_.from.empty() && dt < span_.from) continue;
            for (Holder* held : {&h, &fund_}) {
                if (held->flows.empty()) held->first_price = price;
                add_flow(held->flows, dt, input);
            }
        }
        // Without an end, the ledger's last day, or the start when that is later.
        end_ = !span_.to.empty() ? span_.to : std::max(last_, span_.from);
    }

    // The units a holder held at the end of the day `day`: rows of that day or before that no
    // withdrawal of that day or before had settled.
    double units_on(const Holder& h, int day) const {
        double units = 0;
        for (const UnitRow& r : h.units) {
            if (r.dt > day) break;
            if (r.czxh > 0) {
                const auto closed = closed_on_.find(r.czxh);
                if (closed == closed_on_.end() || closed->second <= day) continue;
            }
            units += r.unit;
        }
        return units;
    }

    InvestorReturn line(const std::string& code, const Holder& h, double value) {
        InvestorReturn r;
        r.investor = code, r.name = h.name.empty() && code == kManagerCode ? "管理人" : h.name;
        r.money_in = h.opening;
        for (const CashFlow& f : h.flows) (f.amount < 0 ? r.money_in : r.money_out) += std::fabs(f.amount);
        r.money_in = to_decimals(r.money_in, 2), r.money_out = to_decimals(r.money_out, 2);
        r.value = to_decimals(value, 2);
        r.gain = to_decimals(r.value + r.money_out - r.money_in, 2);
        rates(r, h);
        return r;
    }

    // Both yearly rates of a line, from its first day (the span's first day when it held
    // units then, else its first row) to the end.
    void rates(InvestorReturn& r, const Holder& h) const {
        std::vector<CashFlow> flows;
        if (h.opening != 0) flows.push_back({span_.from, -h.opening});
        flows.insert(flows.end(), h.flows.begin(), h.flows.end());
        if (flows.empty()) return;
        const Date start = flows.front().date;
        flows.push_back({end_, r.value});
        r.irr = money_weighted_return(flows, span_.min_days);
        const double start_price = h.opening != 0 ? opening_.price : h.first_price;
        if (start_price > 0)
            r.unit_return = yearly_rate(at_end_.price / start_price, end_.days_since(start), span_.min_days);
    }
};

}  // namespace

std::vector<InvestorReturn> investor_returns(tables::Database& db, const ReturnSpan& span) {
    return Returns(db, span).lines();
}

std::string irr_text(const InvestorReturn& r) { return r.irr.value ? fixed(*r.irr.value * 100, 2) + "%" : r.irr.note; }

std::string unit_return_text(const InvestorReturn& r) {
    if (r.unit_return) return fixed(*r.unit_return * 100, 2) + "%";
    return r.irr.note == kShortSpan ? kShortSpan : kNoRate;
}

std::vector<std::string> returns_table_lines(const std::vector<InvestorReturn>& lines) {
    constexpr int kRateColumn = 22;
    std::vector<std::string> out{report_pad("代码", 8) + report_pad("姓名", 12) +
                                 report_right("投入资金", kMoneyColumn) + report_right("取出资金", kMoneyColumn) +
                                 report_right("现值", kMoneyColumn) + report_right("盈亏", kMoneyColumn) +
                                 report_right(kMoneyWeightedTitle, kRateColumn) +
                                 report_right(kUnitPriceTitle, kRateColumn)};
    for (const InvestorReturn& r : lines)
        out.push_back(report_cell(r.investor, 8) + report_cell(r.name, 12) +
                      report_right(show_money(r.money_in), kMoneyColumn) +
                      report_right(show_money(r.money_out), kMoneyColumn) +
                      report_right(show_money(r.value), kMoneyColumn) + report_right(show_money(r.gain), kMoneyColumn) +
                      report_right(irr_text(r), kRateColumn) + report_right(unit_return_text(r), kRateColumn));
    return out;
}

std::string returns_line(tables::Database& db, const std::string& pycode) {
    const std::string code = trim(pycode);
    std::vector<InvestorReturn> lines;
    // An ordinary investor's line needs only their rows and the market rows; the manager's
    // line, or a ledger with no market row to price by, needs every row.
    if (!code.empty() && holder_of(code) == code && code != kManagerCode) {
        Returns one(db, {}, code);
        if (one.priced_by_market()) lines = one.lines();
    }
    if (lines.empty()) lines = investor_returns(db, {});
    for (const InvestorReturn& r : lines)
        if (!r.investor.empty() && r.investor == trim(pycode))
            return std::string(kMoneyWeightedTitle) + ": " + irr_text(r) + "   " + kUnitPriceTitle + ": " +
                   unit_return_text(r);
    return "";
}

}  // namespace durafin::fund
