// The purchases an account's sales take their shares from first in, first out, for the
// dividend tax by holding period (core/ledger/dividend_tax.h), as the schema first fills them.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

namespace durafin::tables {

// The open long lots of an account's holdings become its purchases when it has none yet: for
// a file migrated to the version that added them, and for a book loaded from shipped data.
void fill_dividend_lots(SQLite::Database& db, const std::string& schema);

}  // namespace durafin::tables
