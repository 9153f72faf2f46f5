// Number fields of many rows written in one set-based UPDATE: the statement walks the table
// once over the range of the rows' ids and rewrites the listed rows in place, where an
// UPDATE by row id for each row would look every row up on its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/tables/database.h"

namespace durafin::tables {

// New values of number fields for rows in ascending row-id order: row i is ids[i], and its
// value of fields[k] is values[i * fields.size() + k].
struct NumberRows {
    std::vector<std::string> fields;
    std::vector<std::int64_t> ids;
    std::vector<double> values;

    void add(std::int64_t id, std::initializer_list<double> row) {
        ids.push_back(id);
        values.insert(values.end(), row);
    }
};

// Writes the rows' values into table t as given (the caller has checked them); throws
// std::invalid_argument when the ids are not ascending or a row lacks values.
void write_numbers(Database& db, const TableDef& t, const NumberRows& rows);

}  // namespace durafin::tables
