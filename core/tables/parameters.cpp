/*
 * Gives the PARA text of the first parameter row whose NAME matches, or "" when none does.
 */
#include "core/tables/parameters.h"

namespace durafin::tables {

std::string parameter(Database& db, const std::string& name) {
    auto rows = db.select(table_def("parameter"), kNaturalOrder, {"\"NAME\" = ?", {name}});
    return rows.empty() ? "" : rows.front().text("PARA");
}

}  // namespace durafin::tables
