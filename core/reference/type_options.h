// Options of the security types that the type table's fixed fields cannot hold (that table is
// exchanged with other programs): kept beside it in the installation's shared file, one row
// per type that has been set, with a default for the types never set.
#pragma once

#include <string>
#include <vector>

#include "core/tables/database.h"

namespace durafin::reference {

inline constexpr const char* kDividendTaxByHolding = "红利税按持股期限计算";

// Whether a type's cash dividends are paid gross and taxed when the shares are sold, by how
// long they were held. Unset, it is on for the A-share types, those whose name in the type
// table begins with "A股" (the shipped "a", whose code ranges are the Shanghai and Shenzhen
// main boards, the SME board, ChiNext and the STAR market), and off for the rest and for a
// type the table does not hold.
bool dividend_tax_by_holding(tables::Database& db, const std::string& lx);

// Sets it for a type, one command.
void set_dividend_tax_by_holding(tables::Database& db, const std::string& lx, bool on);

struct TypeOption {
    std::string lx, lxm;
    bool dividend_tax_by_holding = false;
};

// Every type of the type table (the two total pseudo-types left out) with its option.
std::vector<TypeOption> type_options(tables::Database& db);

}  // namespace durafin::reference
