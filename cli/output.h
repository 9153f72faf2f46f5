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

// The same text of a query's rows, printed as they come.
void print_query_rows(tables::Database& db, const std::string& sql);
// The text json_text gives of object `fields` with the query's rows (as query_json gives
// them) added under `rows_key`, the rows printed as they come.
void print_json_with_rows(nlohmann::json fields, const std::string& rows_key, tables::Database& db,
                          const std::string& sql);

// JSON text of a value; text that is not valid UTF-8 (stored by another program) is printed
// with replacement characters instead of failing the command.
std::string json_text(const nlohmann::json& value);

}  // namespace durafin::cli
