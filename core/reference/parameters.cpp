/*
 * Looks up one named installation parameter, taking the first matching row in natural order.
 */
#include "core/reference/parameters.h"

namespace durafin::reference {

std::string parameter(tables::Database& db, const std::string& name) {
    auto rows = db.select(tables::table_def("parameter"), tables::kNaturalOrder, {"\"NAME\" = ?", {name}});
    return rows.empty() ? "" : rows.front().text("PARA");
}

}  // namespace durafin::reference
