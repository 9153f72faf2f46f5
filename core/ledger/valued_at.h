// What the holdings were last valued at, kept in the account's file: the change counters of
// the two files and the day of the recalculation, with the totals it gave. A recalculation
// with the same counters on the same day would write nothing and give the same totals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/tables/database.h"

namespace durafin::ledger {

struct ValuedAt {
    tables::ChangeCounts counts;
    std::string day;  // yyyy-mm-dd
    double cost = 0, market = 0, discount = 0;
    bool same_inputs(const ValuedAt& o) const { return counts == o.counts && day == o.day; }
};

std::optional<ValuedAt> read_valued_at(tables::Database& db);
// Replaces the record (nullopt clears it); a record equal to the stored one is not written again.
void write_valued_at(tables::Database& db, const std::optional<ValuedAt>& v);

// A fund account's value as the holdings stood on a valuation day: its cash, and the cost and
// market value (as the recalculation left them) of its open lots.
struct AccountValue {
    std::string day, qsdm, zjzh;
    double cash = 0, cost = 0, market = 0;
};

// The accounts' values as the holdings stand now (confirmed rows only), under `day`.
std::vector<AccountValue> account_values_now(tables::Database& db, const std::string& day);

// The stored history of the accounts' values, oldest day first.
std::vector<AccountValue> account_value_history(tables::Database& db);

// Keeps the history of the accounts' values at one write per day: on a new day, before the
// holdings change, the state of the last valuation is recorded under its day, when nothing has
// been written since that valuation (else the stored values would no longer be that day's).
// Runs inside a command; its write raises no change counter.
void keep_last_valuation(tables::Database& db, const std::string& today);

}  // namespace durafin::ledger
