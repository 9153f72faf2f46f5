/*
 * Runs the command and then the holdings recalculation inside one database command, after keeping
 * the last valuation's account values under its day. Both happen before the command changes any
 * row.
 */
#include "core/ledger/revaluation.h"

#include "core/ledger/valued_at.h"
#include "core/tables/rows.h"

namespace durafin::ledger {

void with_revaluation(Holdings& holdings, const std::function<void()>& command) {
    tables::Database& db = holdings.db();
    const tables::TableDef& tr2 = tables::Tr2Row::def();
    auto revalue = [&] {
        try {
            holdings.up_calc();
        } catch (const Stopped&) {  // its message has been shown
        }
    };
    db.command([&] {
        keep_last_valuation(db, holdings.clock().today().iso());  // before the command changes the holdings
        const std::uint64_t written = db.changes(tr2);
        try {
            command();
        } catch (const Stopped&) {
            // The count taken before the command tells whether the stopped command wrote any row.
            if (db.changes(tr2) != written) revalue();
            throw;
        }
        revalue();
    });
}

}  // namespace durafin::ledger
