// Printing query results: tab-separated text with a header line, or JSON objects keyed by
// the column names.
#pragma once

#include <nlohmann/json.hpp>

#include "core/tables/local_sql.h"

namespace durafin::cli {

nlohmann::json query_json(const tables::QueryResult& r);
// Rows of a table as objects keyed by field name, with the row id as "_row".
nlohmann::json records_json(const tables::TableDef& t, const std::vector<tables::Record>& rows);
void print_query(const tables::QueryResult& r);

// JSON text of a value; text that is not valid UTF-8 (stored by another program) is printed
// with replacement characters instead of failing the command.
std::string json_text(const nlohmann::json& value);

}  // namespace durafin::cli
