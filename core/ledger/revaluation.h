// Commands that change what the holdings are worth (price updates, corporate actions, the
// settings that push prices, types and currency ratios into the holdings) run with the
// recalculation that values the holdings after them, in one transaction, so that nothing
// reads totals of the old prices.
#pragma once

#include <functional>

#include "core/ledger/holdings.h"

namespace durafin::ledger {

// Runs `command` and then the recalculation as one command. A stop of the command that
// wrote no holdings row recalculates nothing, so that a refused command changes nothing at
// all; after one that did, the rows it kept are valued. A stop of the recalculation has
// shown its message and the command stands; any other failure rolls both back.
void with_revaluation(Holdings& holdings, const std::function<void()>& command);

}  // namespace durafin::ledger
