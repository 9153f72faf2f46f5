// Number fields of many rows written in one set-based UPDATE: the statement walks the table
// once over the range of the rows' ids and rewrites the listed rows in place, where an
// UPDATE by row id for each row would look every row up on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables/database.h"

struct sqlite3_value;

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

// One row as an UPDATE reads it: the columns asked for, in their order, valid while the row
// is handed over.
class ReadRow {
public:
    ReadRow(const TableDef& t, const std::vector<size_t>& fields, std::int64_t row_id, sqlite3_value** columns)
        : t_(t), fields_(fields), row_id_(row_id), columns_(columns) {}
    std::int64_t row_id() const { return row_id_; }
    // Column k: text as stored; a number refused as a typed row refuses it (no finite
    // number); an integer.
    std::string_view text(size_t k) const;
    double number(size_t k) const;
    std::int64_t integer(size_t k) const;

private:
    const TableDef& t_;
    const std::vector<size_t>& fields_;
    std::int64_t row_id_;
    sqlite3_value** columns_;
};

// Gets each row with its `read` columns and gives whether it is written, with its new
// values of the `write` fields, in their order, in `out`.
using NumberChange = std::function<bool(const ReadRow& row, std::vector<double>& out)>;

// Rewrites number fields of the rows of table t that `where` selects in one UPDATE that
// walks them in row-id order and asks `change`, row by row as SQLite reads it, whether and
// how each changes: one pass over the table, where a read and a write after it make two.
// Gives the rows written. What `change` throws ends the walk and is thrown again; the rows
// written before it may stay written, for the command to roll back (or a Savepoint).
int update_numbers(Database& db, const TableDef& t, const Condition& where, const std::vector<std::string>& read,
                   const std::vector<std::string>& write, const NumberChange& change);

// The writes made after it, undone when it ends unless released first: a step whose writes
// are kept or not by what it finds after making them.
class Savepoint {
public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace durafin::tables
