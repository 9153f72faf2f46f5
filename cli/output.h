// Printing query results: tab-separated text with a header line, or JSON objects keyed by
// the column names.
#pragma once

#include <nlohmann/json.hpp>

#include "core/tables/local_sql.h"

namespace durafin::cli {

nlohmann::json query_json(const tables::QueryResult& r);
void print_query(const tables::QueryResult& r);

}  // namespace durafin::cli
