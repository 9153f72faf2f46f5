// A new fund account: its currency row and its cash row, created together.
#pragma once

#include <string>

#include "core/common/prompter.h"
#include "core/reference/lookups.h"

namespace durafin::reference {

struct NewFundAccount {
    std::string qsdm, qs, zjzh;
    std::string cash;    // as typed; empty means 0
    std::string bicode;  // the chosen currency code
};

// Checks the boxes in order, refuses an account that already has rows, then appends the
// currency row and the cash row in one command and reports success. Every refusal shows
// its message and ends with durafin::Stopped before anything is written; a cash amount
// that is not a number, or a currency code that bi.db does not know, throws
// std::invalid_argument with the message (and the known codes).
// What an empty book's first windows say instead of their usual stops: nothing can be
// counted or ordered before there is a fund account to hold it.
inline constexpr const char* kNoFundAccountYet = "还没有资金帐户，请先在持仓编辑窗口按“新建资金帐户”建立一个资金帐户。";

// True when the book has a fund account, that is a cash row in the holdings.
bool has_fund_account(tables::Database& db);

void create_fund_account(tables::Database& db, Lookups& lookups, Prompter& prompter, const NewFundAccount& account);

}  // namespace durafin::reference
