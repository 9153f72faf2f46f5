// What the holdings were last valued at, kept in the account's file: the change counters of
// the two files and the day of the recalculation, with the totals it gave. A recalculation
// with the same counters on the same day would write nothing and give the same totals.
#pragma once

#include <optional>
#include <string>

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

}  // namespace durafin::ledger
