// The holdings service: the recalculation that values every open row of the holdings
// table, writes the two total rows and each row's share of the portfolio, and the two
// cash functions of a fund account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/valued_at.h"
#include "core/reference/lookups.h"
#include "core/tables/rows.h"

namespace durafin::tables {
struct Tr2Brief;
}  // namespace durafin::tables

namespace durafin::ledger {

// Totals of the last recalculation, weighted by the currency ratio of each fund account.
// The rows' values are 32-bit working values; their sums are kept in 64 bits, so a total of
// tens of millions is exact to the cent of its parts.
struct Totals {
    double cost = 0;
    double market = 0;
    double discount = 0;
};

inline constexpr const char* kEmptyTypeStop = "类型码未添好,请在手工编辑窗口修改好再计算!";
inline constexpr const char* kZeroTotalStop = "总资金是0，计算中止，请检查。";
inline constexpr const char* kNoFundAccount = "找不到相应的资金帐号";

class Holdings {
public:
    Holdings(tables::Database& db, reference::Lookups& lookups, Prompter& prompter, Clock& clock);

    // Recalculates the holdings in one command. The documented stops (an empty type code,
    // a zero market total) keep the rows saved before them and end with durafin::Stopped.
    void up_calc();
    // The same, only when something a valuation reads changed since the last recalculation:
    // a write to the account's file or the shared one (by any program), or a new day.
    // Otherwise the totals are that recalculation's.
    void up_calc_if_changed();
    // Inside a command that valued the holdings (up_calc_if_changed) and has since written
    // only rows a valuation does not read (the fund ledger's): the recorded valuation stays
    // in force at the counters as they now are, so the next command does not redo it. A
    // valuation that showed messages has no record and stays that way.
    void keep_valuation();

    const Totals& totals() const { return totals_; }
    bool totals_out_of_date() const { return out_of_date_; }
    // Another command changed holdings rows: the totals wait for the next recalculation.
    void mark_out_of_date() { out_of_date_ = true; }
    // "市值=…万" and "折扣总值=…万" of the last recalculation.
    std::string market_label() const;
    std::string discount_label() const;

    // Cash of a fund account: its cash row, or all its cash rows (with the frozen
    // funds), truncated to whole money. Missing accounts show a message and give 0.
    std::int64_t zjzhxj1(const std::string& qsdm, const std::string& zjzh);
    std::int64_t zjzhxj(const std::string& qsdm, const std::string& zjzh);

    tables::Database& db() { return db_; }
    Clock& clock() { return clock_; }

private:
    struct Walk;
    struct TypeRates;
    struct Weighed;
    void read_stored(Walk& walk);
    bool revalue(Walk& walk, const tables::Tr2Brief& r, bool second, Weighed* share);
    bool read_first_pass(Walk& walk);
    bool first_pass(tables::Tr2Row& r, bool texts, float rate, const TypeRates* rates, Weighed* share = nullptr);
    void add_share(const Weighed& w);
    bool fill_texts(tables::Tr2Row& r);
    void second_pass(tables::Tr2Row& r, double share_rate, const TypeRates* rates);
    double share_rate(const tables::Tr2Row& r);
    void write_revalued(Walk& walk, bool second);
    void write_second_pass(Walk& walk);
    void fail_in_holdings_order(Walk& walk);
    void save_first_pass(Walk& walk);
    void save_whole(tables::Tr2Row& r);
    static std::string open_rows();
    // What a recalculation starting now would value at.
    ValuedAt inputs_now();
    // After a complete recalculation: its own writes raise no change counter; it is
    // recorded in the account's file when it showed nothing (one that showed a message or
    // asked a question runs again next time, so that it shows them again).
    void record_valued(ValuedAt at, std::uint64_t shown_before);

    tables::Database& db_;
    reference::Lookups& lookups_;
    CountingPrompter prompter_;
    Clock& clock_;
    Totals totals_;
    bool out_of_date_ = true;
    // What this program's last complete recalculation valued at, once its command is
    // committed, and what the current command's one valued at.
    std::optional<ValuedAt> valued_, recorded_;
};

// The cash row of a fund account: code "xj" with no record mark. Frozen-funds rows carry
// an order number and are never the account's cash.
inline constexpr const char* kNoCashRow = "没找到相应的资金帐户现金记录！";
std::optional<tables::Tr2Row> cash_row(tables::Database& db, const std::string& qsdm, const std::string& zjzh);
// A new cash row of a fund account holding `amount`, not yet saved.
tables::Tr2Row new_cash_row(const std::string& qsdm, const std::string& qs, const std::string& zjzh, double birate,
                            double amount);

// The value fields of a security position, in the 32-bit working values of the
// recalculation: COST1 and COST2 at current price p2 with margin ratio m; then SXF, YHS,
// INCOME and INC with commission rate c and stamp-duty rate s; INC alone for any row.
void value_costs(tables::Tr2Row& r, float m, float p2);
void value_gains(tables::Tr2Row& r, float c, float s);
// The same with the commission and stamp-duty rates of the row's own type.
void value_gains(tables::Tr2Row& r, reference::Lookups& lookups);
void set_gain_rate(tables::Tr2Row& r);
// All of them with the rates of the row's own type.
void value_position(tables::Tr2Row& r, reference::Lookups& lookups, float p2);

// "万" label of an amount: ten-thousands with two decimals.
std::string ten_thousands(double amount);

}  // namespace durafin::ledger
