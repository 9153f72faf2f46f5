// A fixture for the ledger tests: a temporary book with the session's services over it,
// a scripted prompter and a clock standing at 2026-12-11 09:31:05.
#pragma once

#include <gtest/gtest.h>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/holdings.h"
#include "core/ledger/orders.h"
#include "support/book.h"

namespace durafin::test {

class LedgerTest : public ::testing::Test {
protected:
    Book b;
    ScriptedPrompter p;
    FixedClock clock{{Date(2026, 12, 11), 9, 31, 5}};
    reference::StockList stocks{*b.db};
    reference::Lookups lookups{*b.db, p, stocks};
    ledger::Holdings holdings{*b.db, lookups, p, clock};
    ledger::Orders orders{*b.db, lookups, stocks, p, clock};
};

}  // namespace durafin::test
