// "撤资处理": settles every unsettled withdrawal of an investor against the same investor's
// open investments of the same type, oldest first. Each investment is valued at the
// withdrawal's price and date by its type; investments are closed whole while the
// withdrawal still needs money, the last one is split into a closed and an open part, and
// a withdrawal larger than what is open keeps only the covered amount and leaves its rest
// as a new unsettled withdrawal. Everything settled together carries one serial in CZXH.
#pragma once

#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::fund {

// One command. Gives the number of withdrawals met (processed or left alone), which the
// closing message names.
int settle_withdrawals(tables::Database& db, Prompter& prompter);

// Withdrawals settled by earlier versions carry no valuation price; each gets the price its
// settlement used, so the views that show settled rows cancel what it closed. Gives how
// many were written. Part of the caller's command.
int price_settled_withdrawals(tables::Database& db);

}  // namespace durafin::fund
