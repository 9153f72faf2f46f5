/*
 * Finds investments due a commission, books that commission as a withdrawal and deposit pair, and
 * reports settled investments and referral rewards. search and statistics both empty tich.DB and
 * refill it through listed(), so each overwrites the other's rows. book_selected and book_all act
 * only on tich rows of serial 0, which only search writes, so a search must come before booking.
 * Booking runs tc for each code and type, then settle_withdrawals, all in one command.
 */
#include "core/fund/commission.h"

#include <algorithm>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/investment_types.h"
#include "core/fund/management.h"
#include "core/fund/valuation.h"
#include "core/fund/withdrawals.h"
#include "core/tables/rows.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

// The :"czxh" parameter is bound by serial_detail.
inline constexpr const char* kSerialSql =
    "select czxh as 撤资序号,dt as 日期, pycode as 代码, name as 姓名,\n"
    "xabc as 类型, input as 进出额,unit*l_price as 市值,\n"
    "unit as 股数, price as 买价, l_price as 卖价,(l_price/price-1)*100 as 增值率,\n"
    "dmoney as 可取资金, note as 注释\n"
    "From \"fund2.DB\"\n"
    "where \"fund2.DB\".\"czxh\" =:\"czxh\" \n"
    "order by czxh";
inline constexpr const char* kCandidatesSql =
    "select DT, PYCODE, NAME, XABC, INPUT, UNIT, PRICE, L_PRICE, PER, FUND, DMONEY, Tich, Bxfund, Czxh, rowid "
    "from tich order by rowid";
inline constexpr const char* kSettledSql =
    "select Czxh, DT, PYCODE, NAME, XABC, FUND, DMONEY, PER, Tich, Bxfund, INPUT, UNIT, PRICE, L_PRICE, rowid "
    "from tich order by rowid";

// The gain the standard commission is taken on: the market value above the money put in
// (a search), or the money put in times the growth of the price (the statistics).
enum class Gain { MarketValue, PriceGrowth };

// A ledger row as tich.DB lists it: its market value, growth, and the split of the value
// into what the investor takes, the commission and the insurance beyond it.
TichRow listed(const Fund2Row& r, Prompter& prompter, Gain kind, double rate) {
    TichRow t;
    t.dt = r.dt, t.pycode = r.pycode, t.xabc = r.xabc, t.name = r.name;
    t.input = r.input, t.unit = r.unit, t.price = r.price, t.l_price = r.l_price, t.dmoney = r.dmoney;
    t.fund = whole32(r.unit * r.l_price, r, prompter);
    // Growth in percent to hundredths: PRICE 1.0 and L_PRICE 1.2 give 2000 before scaling, so PER
    // is 20.00. Callers skip rows of price 0 before this division.
    t.per = whole32((r.l_price / r.price - 1) * 10000, r, prompter) * 0.01;
    // Example at rate 0.12: MarketValue with FUND 1200 and INPUT 1000 gives a gain of 200;
    // PriceGrowth with INPUT 1000 and the same growth also gives 200; either way Tich is 24.
    const double gain = kind == Gain::MarketValue ? t.fund - r.input : r.input * (r.l_price / r.price - 1);
    // A loss never gives a negative commission.
    t.tich = std::max(0.0, whole32(gain * rate, r, prompter));
    t.bxfund = t.fund - t.tich - t.dmoney;
    t.czxh = r.czxh;
    return t;
}

// Serial 0 marks a candidate still to be booked; rows written by statistics carry the positive
// serial of their settlement and are never booked.
bool due_row(const TichRow& t) { return t.czxh == 0; }

std::optional<tables::Record> addr_entry(tables::Database& db, const std::string& code) {
    const tables::TableDef& addr = tables::table_def("addr");
    // The code is trimmed and bound as a parameter; when several entries share a code, the first
    // one returned is used.
    std::vector<tables::Record> found = db.select(addr, "", {"\"PYCODE\" = ?", {trim(code)}});
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace

const tables::TableDef& TichRow::def() {
    static const tables::TableDef& t = tables::table_def("tich");
    return t;
}

TichRow TichRow::from_record(const tables::Record& r) {
    TichRow t;
    t.row_id = r.row_id();
    t.dt = r.date("DT"), t.pycode = r.text("PYCODE"), t.xabc = r.text("XABC"), t.name = r.text("NAME");
    t.input = r.number("INPUT"), t.unit = r.number("UNIT"), t.price = r.number("PRICE");
    t.l_price = r.number("L_PRICE"), t.fund = r.number("FUND"), t.per = r.number("PER");
    t.dmoney = r.number("DMONEY"), t.tich = r.number("Tich"), t.bxfund = r.number("Bxfund");
    t.czxh = r.number("Czxh");
    return t;
}

tables::Record TichRow::to_record() const {
    tables::Record r(def());
    r.set_row_id(row_id);
    r.set_date("DT", dt), r.set_text("PYCODE", pycode), r.set_text("XABC", xabc), r.set_text("NAME", name);
    r.set_number("INPUT", input), r.set_number("UNIT", unit), r.set_number("PRICE", price);
    r.set_number("L_PRICE", l_price), r.set_number("FUND", fund), r.set_number("PER", per);
    r.set_number("DMONEY", dmoney), r.set_number("Tich", tich), r.set_number("Bxfund", bxfund);
    r.set_number("Czxh", czxh);
    return r;
}

double commission_rate(Prompter& prompter, const std::string& text) {
    double percent = -1;
    try {
        percent = parse_number(text);
    } catch (const std::invalid_argument&) {
    }
    // Unparsable text leaves -1 and NaN fails the comparison, so both stop here; "12" gives 0.12.
    if (!(percent >= 0 && percent <= 99)) stop_with(prompter, kBadRate);
    return percent * 0.01;
}

Commission::Commission(tables::Database& db, Prompter& prompter, Clock& clock)
    : db_(db), prompter_(prompter), clock_(clock) {}

std::vector<TichRow> Commission::rows() { return tables::load_rows<TichRow>(db_, tables::kNaturalOrder); }

int Commission::search(double rate) {
    int listed_rows = 0;
    db_.command([&] {
        // calc runs in the same command before the listing, so the listing reads the ledger as
        // calc has just left it.
        calc(db_, prompter_);
        // Old candidates or statistics rows are dropped; a search with nothing due leaves tich.DB
        // empty.
        db_.empty(TichRow::def());
        const TypeTable types(db_);
        const int today = clock_.today().serial();
        for (const Fund2Row& r : tables::load_rows<Fund2Row>(db_)) {
            // Codes sorting below "0", such as those starting with "$" or "*", are skipped, as are
            // default-type rows and rows already settled under a serial.
            if (r.pycode < "0" || type_key(r.xabc) == kDefaultType || r.czxh != 0) continue;
            const InvestmentType* type = types.find(r.xabc);
            if (!type) {
                prompter_.inform("发现一个记录( " + r.dt.iso() + r.pycode + " )的投资类型没有定义过，不予考虑提成。");
                continue;
            }
            // An investment is due once e13 days have passed: dated at serial 1000 with e13 of
            // 180, it is listed from day 1180 on.
            if (today < r.dt.serial() + type->e13) continue;
            if (r.price == 0 || r.l_price == 0) {
                prompter_.inform(kPriceZero);
                continue;
            }
            TichRow t = listed(r, prompter_, Gain::MarketValue, rate);
            tables::save_row(db_, t);
            ++listed_rows;
        }
    });
    if (listed_rows == 0) prompter_.inform(kNoCandidates);
    return listed_rows;
}

// The withdrawal and the deposit of one code and type, both at today's unit price to 4
// decimals. The amount is what the due investments are worth at that price today - the
// value the withdrawal processing gives them - so that the withdrawal closes them whole and
// the investor can take out the same money as before; the units they held beyond what the
// deposit buys stay with the manager.
void Commission::tc(const TichRow& c) {
    // The tich rows of this code and type are deleted first, even when nothing is booked below, so
    // book_all's loop always moves on to another pair.
    for (const TichRow& t : rows())
        if (due_row(t) && t.pycode == c.pycode && t.xabc == c.xabc) tables::delete_row(db_, t);
    // Both new rows take the last unit price at 4 decimals; out_money gets it as a float.
    const double price = decimals_if_fits(last_fund_and_price(db_).second, 4);
    const float p = static_cast<float>(price);
    const Date today = clock_.today();
    const TypeTable types(db_);
    const InvestmentType* type = types.find(c.xabc);
    if (!type) return;
    const Valuation valuation(types, prompter_);
    double s = 0;
    // Only open buys of this code and type that are old enough count, by the same age rule as the
    // search.
    for (Fund2Row r : tables::load_rows<Fund2Row>(db_, "", {"\"CZXH\" = 0 AND \"PYCODE\" = ?", {trim(c.pycode)}})) {
        if (r.b1 != "b" || trim(r.xabc) != trim(c.xabc) || today.serial() < r.dt.serial() + type->e13) continue;
        if (!valuation.out_money(r, p, today)) return;  // its message is shown; nothing is booked for the code
        s += r.dmoney;
    }
    s = to_decimals(s, 2);
    if (!(s > 0)) return;  // nothing to take: no pair of rows
    Fund2Row out;
    out.dt = today, out.pycode = c.pycode, out.xabc = c.xabc, out.name = c.name;
    out.input = -s;
    // Units come from the negative amount at the same price, so they are negative unless the price
    // is 0.
    out.unit = fund::units_bought(out.input, price);
    out.price = out.l_price = price;
    out.b1 = "s";
    tables::save_row(db_, out);
    Fund2Row in = out;
    // Clearing the row id makes the deposit a second row instead of saving over the withdrawal.
    in.row_id = 0;
    in.input = s;
    in.unit = fund::units_bought(in.input, price);
    in.dmoney = s;
    in.b1 = "b";
    tables::save_row(db_, in);
}

void Commission::book_selected(std::int64_t tich_row) {
    db_.command([&] {
        std::vector<TichRow> due = rows();
        // Only rows of serial 0 can be chosen; a row id not among them stops with the
        // nothing-to-book message.
        std::erase_if(due, [](const TichRow& t) { return !due_row(t); });
        auto chosen = std::find_if(due.begin(), due.end(), [&](const TichRow& t) { return t.row_id == tich_row; });
        if (chosen == due.end()) stop_with(prompter_, kNothingToBook);
        if (trim(chosen->pycode).empty()) stop_with(prompter_, kEmptyCode);
        tc(*chosen);
        settle_withdrawals(db_, prompter_);
    });
}

void Commission::book_all() {
    db_.command([&] {
        auto first_due = [&]() -> std::optional<TichRow> {
            for (const TichRow& t : rows())
                if (due_row(t)) return t;
            return std::nullopt;
        };
        std::optional<TichRow> c = first_due();
        if (!c) stop_with(prompter_, kNothingToBook);
        // first_due rereads tich.DB on each pass; the loop ends because tc deletes the rows of
        // every pair it handles.
        for (; c; c = first_due()) tc(*c);
        settle_withdrawals(db_, prompter_);
    });
}

CommissionTotals Commission::statistics(const std::string& rate_text, const Date& start) {
    const double rate = commission_rate(prompter_, rate_text);
    if (!(start < clock_.today())) stop_with(prompter_, kBadStart);
    CommissionTotals totals;
    int counted = 0;
    db_.command([&] {
        const std::vector<Fund2Row> ledger = tables::load_rows<Fund2Row>(db_);
        // The ledger is taken in its stored order; from is the first row dated on or after start.
        auto from = std::find_if(ledger.begin(), ledger.end(), [&](const Fund2Row& r) { return r.dt >= start; });
        // The start serial is that of the first such row that carries a serial and whose input,
        // rounded, is negative: the first settled withdrawal.
        auto first = std::find_if(from, ledger.end(),
                                  [](const Fund2Row& r) { return r.czxh > 0 && round_half_even(r.input) < 0; });
        if (first == ledger.end()) stop_with(prompter_, kNoWithdrawals);
        totals.start_serial = first->czxh;
        db_.empty(TichRow::def());
        for (const Fund2Row& r : ledger) {
            // Codes are compared as strings, so only those between "A" and "zzz" count; digit
            // codes and codes starting with "$" or "*" fall outside.
            if (r.pycode < "A" || r.pycode > "zzz" || type_key(r.xabc) == kDefaultType) continue;
            // Rows before the start serial, open rows of serial 0 and the withdrawals themselves
            // are left out.
            if (r.czxh < totals.start_serial || r.input < 0) continue;
            if (r.price == 0) {
                prompter_.inform(kPriceZero);
                continue;
            }
            TichRow t = listed(r, prompter_, Gain::PriceGrowth, rate);
            tables::save_row(db_, t);
            totals.tich += t.tich;
            totals.bxfund += t.bxfund;
            ++counted;
        }
    });
    if (counted == 0) stop_with(prompter_, kNoCandidates);
    return totals;
}

tables::QueryResult Commission::candidates() { return tables::run_query(db_, kCandidatesSql); }

tables::QueryResult Commission::settled() { return tables::run_query(db_, kSettledSql); }

tables::QueryResult Commission::serial_detail(int czxh) {
    return tables::run_query(db_, kSerialSql, {{"czxh", std::int64_t{czxh}}});
}

Reward Commission::reward(std::int64_t ledger_row) {
    std::optional<tables::Record> rec = db_.read(Fund2Row::def(), ledger_row);
    if (!rec) throw std::invalid_argument("基金文件没有第" + std::to_string(ledger_row) + "行");
    const Fund2Row r = Fund2Row::from_record(*rec);
    if (trim(r.pycode) == kMarketCode || !(r.input < 0)) stop_with(prompter_, kNotAWithdrawal);
    Reward out;
    out.name = r.name;
    out.amount = -r.input;
    // The commission is the withdrawal amount less PRICE × UNIT: INPUT -1000 with PRICE × UNIT
    // -1100 gives 100.
    out.commission = r.input - whole32(r.price * r.unit, r, prompter_);
    std::optional<tables::Record> investor = addr_entry(db_, r.pycode);
    if (!investor) {
        prompter_.inform(kNoInvestor);
        return out;
    }
    const double per = investor->number("PER");
    // The introducer is the entry named by the investor's YJZ; only its presence is checked, and
    // the percent comes from the investor's PER.
    if (!addr_entry(db_, investor->text("YJZ"))) {
        prompter_.inform(kNoIntroducer);
        return out;
    }
    // The reward is set only here, as the negated commission × PER; the earlier returns leave it
    // empty.
    out.reward = -whole32(out.commission * per, r, prompter_);
    return out;
}

}  // namespace durafin::fund
