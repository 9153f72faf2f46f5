#include "core/tables/bulk_numbers.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace durafin::tables {

namespace {

// The rows reach SQLite as a pointer bound to parameter 1, read by two functions: whether
// a row id is listed, and value k of a listed row.
constexpr const char* kNumberRows = "durafin_number_rows";

struct RowsWalk {
    const NumberRows& rows;
    size_t at = 0;  // the place found last: the UPDATE walks the table in row-id order
};

RowsWalk* walk_of(sqlite3_context* ctx, sqlite3_value** argv) {
    if (auto* walk = static_cast<RowsWalk*>(sqlite3_get_auxdata(ctx, 0))) return walk;
    auto* walk = static_cast<RowsWalk*>(sqlite3_value_pointer(argv[0], kNumberRows));
    if (walk) sqlite3_set_auxdata(ctx, 0, walk, nullptr);
    return walk;
}

// Moves the walk to row id `id`; whether that row is listed.
bool found(RowsWalk& walk, std::int64_t id) {
    const std::vector<std::int64_t>& ids = walk.rows.ids;
    const bool ahead = walk.at < ids.size() && ids[walk.at] <= id;
    walk.at = static_cast<size_t>(std::lower_bound(ids.begin() + (ahead ? walk.at : 0), ids.end(), id) - ids.begin());
    return walk.at < ids.size() && ids[walk.at] == id;
}

void listed_row(sqlite3_context* ctx, int, sqlite3_value** argv) {
    RowsWalk* walk = walk_of(ctx, argv);
    if (!walk) return sqlite3_result_error(ctx, "durafin_number_listed: no rows", -1);
    sqlite3_result_int(ctx, found(*walk, sqlite3_value_int64(argv[1])));
}

void row_value(sqlite3_context* ctx, int, sqlite3_value** argv) {
    RowsWalk* walk = walk_of(ctx, argv);
    const size_t k = static_cast<size_t>(sqlite3_value_int(argv[2]));
    if (!walk || !found(*walk, sqlite3_value_int64(argv[1])) || k >= walk->rows.fields.size())
        return sqlite3_result_error(ctx, "durafin_number_value: no such row or value", -1);
    sqlite3_result_double(ctx, walk->rows.values[walk->at * walk->rows.fields.size() + k]);
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
}

// The statement, with the two functions made known to the connection the first time.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) return st;
    check(db, sqlite3_create_function_v2(db, "durafin_number_listed", 2, SQLITE_UTF8, nullptr, listed_row, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "durafin_number_value", 3, SQLITE_UTF8, nullptr, row_value, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
    return st;
}

}  // namespace

void write_numbers(Database& db, const TableDef& t, const NumberRows& rows) {
    if (rows.ids.empty() || rows.fields.empty()) return;
    if (rows.values.size() != rows.ids.size() * rows.fields.size() || !std::is_sorted(rows.ids.begin(), rows.ids.end()))
        throw std::invalid_argument("write_numbers: rows not in row-id order or without their values");
    std::string sql = "UPDATE " + sql_name(t.name) + " SET ";
    for (size_t k = 0; k < rows.fields.size(); ++k)
        sql += (k ? ", " : "") + sql_name(rows.fields[k]) + " = durafin_number_value(?1, rowid, " + std::to_string(k) +
               ")";
    sql += " WHERE rowid BETWEEN ?2 AND ?3 AND durafin_number_listed(?1, rowid)";
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare(h, sql), sqlite3_finalize);
    RowsWalk walk{rows};
    check(h, sqlite3_bind_pointer(st.get(), 1, &walk, kNumberRows, nullptr));
    check(h, sqlite3_bind_int64(st.get(), 2, rows.ids.front()));
    check(h, sqlite3_bind_int64(st.get(), 3, rows.ids.back()));
    check(h, sqlite3_step(st.get()));
    db.wrote(t);
}

}  // namespace durafin::tables
