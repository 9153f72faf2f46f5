// Runs the program's read-only SQL texts as they are written: table files named as
// "tr2.dbf", "fund2.DB" or unquoted tr2.dbf become the tables, parameters written :name or
// :"name" are bound by name (ignoring case). Values always go in as bound parameters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tables/database.h"

namespace durafin::tables {

struct QueryResult {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;  // NULL (a sum over no rows) reads as ""

    int column_index(std::string_view name) const;  // case-insensitive, -1 when absent
    double number(size_t row, std::string_view column) const;
    std::string text(size_t row, std::string_view column) const;
};

// A cell as text: numbers in the general format.
std::string general_text(const Cell& c);

using QueryParams = std::vector<std::pair<std::string, Cell>>;

// The SQL text with table-file names and quoted parameter names rewritten.
std::string translate_sql(std::string_view text);

// Throws std::invalid_argument when a parameter of the text has no value.
QueryResult run_query(Database& db, std::string_view text, const QueryParams& params = {});

// The same query handed on as it runs, without holding its rows: the column names once,
// then each row's cells (in a buffer that the next row overwrites).
using QueryColumns = std::function<void(const std::vector<std::string>&)>;
using QueryRow = std::function<void(const std::vector<Cell>&)>;
void each_query_row(Database& db, std::string_view text, const QueryParams& params, const QueryColumns& columns,
                    const QueryRow& row);

}  // namespace durafin::tables
