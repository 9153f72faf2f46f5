/*
 * Rewrites number fields of many rows in one UPDATE by registering SQL functions that reach C++
 * data through a pointer bound as parameter 1. write_numbers binds a NumberRows list, which the
 * listed and value functions search with a remembered place. update_numbers binds a NumberUpdate:
 * its change function asks the caller's NumberChange about each row, and a second function gives
 * the new values to each written field. prepare registers all four functions when a statement
 * first fails to prepare, and Savepoint rolls back writes unless they are released.
 */
#include "core/tables/bulk_numbers.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/tables/rows.h"

namespace durafin::tables {

namespace {

// The rows reach SQLite as a pointer bound to parameter 1, read by two functions: whether
// a row id is listed, and value k of a listed row.
constexpr const char* kNumberRows = "durafin_number_rows";

struct RowsWalk {
    const NumberRows& rows;
    size_t at = 0;  // the place found last: the UPDATE walks the table in row-id order
};

// The pointer is cached as auxdata on the call site, so later calls skip sqlite3_value_pointer's
// type-name comparison. The null destructor means SQLite never frees the walk, which lives on
// write_numbers' stack.
RowsWalk* walk_of(sqlite3_context* ctx, sqlite3_value** argv) {
    if (auto* walk = static_cast<RowsWalk*>(sqlite3_get_auxdata(ctx, 0))) return walk;
    auto* walk = static_cast<RowsWalk*>(sqlite3_value_pointer(argv[0], kNumberRows));
    if (walk) sqlite3_set_auxdata(ctx, 0, walk, nullptr);
    return walk;
}

// Moves the walk to row id `id`; whether that row is listed.
bool found(RowsWalk& walk, std::int64_t id) {
    const std::vector<std::int64_t>& ids = walk.rows.ids;
    // The search starts from the last place when that place is at or before id, and otherwise from
    // the start. With ids {3,7,9}, at=1 and id 9, the search runs from index 1 and finds 2. With
    // at=2 and id 5, it runs from 0, stops at 1 (7), and the row is not listed.
    const bool ahead = walk.at < ids.size() && ids[walk.at] <= id;
    walk.at = static_cast<size_t>(std::lower_bound(ids.begin() + (ahead ? walk.at : 0), ids.end(), id) - ids.begin());
    return walk.at < ids.size() && ids[walk.at] == id;
}

void listed_row(sqlite3_context* ctx, int, sqlite3_value** argv) {
    RowsWalk* walk = walk_of(ctx, argv);
    // A result error aborts the whole UPDATE.
    if (!walk) return sqlite3_result_error(ctx, "durafin_number_listed: no rows", -1);
    sqlite3_result_int(ctx, found(*walk, sqlite3_value_int64(argv[1])));
}

void row_value(sqlite3_context* ctx, int, sqlite3_value** argv) {
    RowsWalk* walk = walk_of(ctx, argv);
    const size_t k = static_cast<size_t>(sqlite3_value_int(argv[2]));
    if (!walk || !found(*walk, sqlite3_value_int64(argv[1])) || k >= walk->rows.fields.size())
        return sqlite3_result_error(ctx, "durafin_number_value: no such row or value", -1);
    // found left walk.at on the row, and values are row-major: with 2 fields, at=1 and k=1, this
    // reads values[3].
    sqlite3_result_double(ctx, walk->rows.values[walk->at * walk->rows.fields.size() + k]);
}

// The walk of update_numbers: one function per row asks whether the row changes and for
// its new values, which a second function hands to each written field of that row. The
// row asked about last is kept with its row id, so that a field is only ever given the
// values of its own row.
constexpr const char* kNumberUpdate = "durafin_number_update";

struct NumberUpdate {
    const TableDef& t;
    const std::vector<size_t>& fields;
    const NumberChange& change;
    std::int64_t row_id = 0;  // the row asked about last, whose new values `out` holds
    std::vector<double> out;
    int written = 0;
    std::exception_ptr error;
};

NumberUpdate* update_of(sqlite3_context* ctx, sqlite3_value** argv) {
    if (auto* u = static_cast<NumberUpdate*>(sqlite3_get_auxdata(ctx, 0))) return u;
    auto* u = static_cast<NumberUpdate*>(sqlite3_value_pointer(argv[0], kNumberUpdate));
    if (u) sqlite3_set_auxdata(ctx, 0, u, nullptr);
    return u;
}

void change_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NumberUpdate* u = update_of(ctx, argv);
    // The arguments are the pointer, the row id, then one per read field. The function is
    // registered with -1 arguments, so the count is checked here.
    if (!u || argc != 2 + static_cast<int>(u->fields.size()))
        return sqlite3_result_error(ctx, "durafin_number_change: no update", -1);
    try {
        // SQLite calls back through C frames, which an exception must not cross, so it is stored
        // and rethrown after the step.
        const ReadRow row(u->t, u->fields, sqlite3_value_int64(argv[1]), argv + 2);
        const bool changed = u->change(row, u->out);
        u->row_id = row.row_id();
        // written counts the rows for which change returned true, and only those rows pass the
        // WHERE and get their SET columns written.
        u->written += changed;
        sqlite3_result_int(ctx, changed);
    } catch (...) {
        u->error = std::current_exception();
        sqlite3_result_error(ctx, "durafin_number_change: the walk stopped", -1);
    }
}

void new_number_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    NumberUpdate* u = update_of(ctx, argv);
    const size_t k = static_cast<size_t>(sqlite3_value_int(argv[2]));
    // SQLite evaluates the WHERE function for a row before that row's SET expressions, so a
    // matching row_id ties these values to the row just decided.
    if (!u || u->row_id != sqlite3_value_int64(argv[1]) || k >= u->out.size())
        return sqlite3_result_error(ctx, "durafin_new_number: not the row asked about last", -1);
    sqlite3_result_double(ctx, u->out[k]);
}

void check(sqlite3* db, int rc) {
    // SQLITE_DONE is the normal result of stepping an UPDATE to its end.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
}

// The statement, with the functions made known to the connection the first time.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    // An unknown function makes the first prepare fail. The functions are then registered and the
    // statement is prepared again, and a second failure throws.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) return st;
    const struct {
        const char* name;
        int args;
        void (*body)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"durafin_number_listed", 2, listed_row},
                     {"durafin_number_value", 3, row_value},
                     {"durafin_number_change", -1, change_function},
                     {"durafin_new_number", 3, new_number_function}};
    for (const auto& f : functions)
        check(db,
              sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, nullptr, f.body, nullptr, nullptr, nullptr));
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
    return st;
}

}  // namespace

void write_numbers(Database& db, const TableDef& t, const NumberRows& rows) {
    // Empty input returns without touching the database.
    if (rows.ids.empty() || rows.fields.empty()) return;
    if (rows.values.size() != rows.ids.size() * rows.fields.size() || !std::is_sorted(rows.ids.begin(), rows.ids.end()))
        throw std::invalid_argument("write_numbers: rows not in row-id order or without their values");
    std::string sql = "UPDATE " + sql_name(t.name) + " SET ";
    for (size_t k = 0; k < rows.fields.size(); ++k)
        sql += (k ? ", " : "") + sql_name(rows.fields[k]) + " = durafin_number_value(?1, rowid, " + std::to_string(k) +
               ")";
    // The BETWEEN bounds let SQLite seek by rowid over just the ids' range, and
    // durafin_number_listed drops the unlisted rows inside it.
    sql += " WHERE rowid BETWEEN ?2 AND ?3 AND durafin_number_listed(?1, rowid)";
    sqlite3* h = db.sql().getHandle();
    // The statement is finalized on every exit, including when a check throws.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare(h, sql), sqlite3_finalize);
    RowsWalk walk{rows};
    check(h, sqlite3_bind_pointer(st.get(), 1, &walk, kNumberRows, nullptr));
    check(h, sqlite3_bind_int64(st.get(), 2, rows.ids.front()));
    check(h, sqlite3_bind_int64(st.get(), 3, rows.ids.back()));
    check(h, sqlite3_step(st.get()));
    db.wrote(t);
}

std::string_view ReadRow::text(size_t k) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(columns_[k]));
    // SQL NULL yields an empty view. The byte count is read after the text call, so it measures
    // the converted text.
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(columns_[k]))) : std::string_view();
}

double ReadRow::number(size_t k) const {
    return checked_number(t_, fields_[k], row_id_, sqlite3_value_double(columns_[k]));
}

std::int64_t ReadRow::integer(size_t k) const { return sqlite3_value_int64(columns_[k]); }

int update_numbers(Database& db, const TableDef& t, const Condition& where, const std::vector<std::string>& read,
                   const std::vector<std::string>& write, const NumberChange& change) {
    std::string sql = "UPDATE " + sql_name(t.name) + " SET ";
    for (size_t k = 0; k < write.size(); ++k)
        sql += (k ? ", " : "") + sql_name(write[k]) + " = durafin_new_number(?1, rowid, " + std::to_string(k) + ")";
    sql +=
        " WHERE " + (where.empty() ? std::string("1") : "(" + where.sql + ")") + " AND durafin_number_change(?1, rowid";
    std::vector<size_t> fields;
    for (const std::string& f : read) {
        sql += ", " + sql_name(f);
        const int i = t.field_index(f);
        // An unknown read field throws before any statement runs.
        if (i < 0) throw std::invalid_argument("update_numbers: no field " + f);
        fields.push_back(static_cast<size_t>(i));
    }
    sql += ")";
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare(h, sql), sqlite3_finalize);
    // out has one slot per write field, so the bound check in new_number_function covers each SET
    // column.
    NumberUpdate u{t, fields, change, 0, std::vector<double>(write.size()), 0, nullptr};
    check(h, sqlite3_bind_pointer(st.get(), 1, &u, kNumberUpdate, nullptr));
    // Condition values bind from ?2 on, because ?1 holds the pointer. Text uses SQLITE_TRANSIENT,
    // which makes SQLite copy it.
    for (size_t i = 0; i < where.values.size(); ++i) {
        const Cell& v = where.values[i];
        const int at = static_cast<int>(i + 2);
        if (const auto* text = std::get_if<std::string>(&v))
            check(h, sqlite3_bind_text(st.get(), at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT));
        else if (const auto* number = std::get_if<double>(&v)) check(h, sqlite3_bind_double(st.get(), at, *number));
        else check(h, sqlite3_bind_int64(st.get(), at, std::get<std::int64_t>(v)));
    }
    const int rc = sqlite3_step(st.get());
    st.reset();
    // An exception from change takes precedence over the SQLite error it caused.
    if (u.error) std::rethrow_exception(u.error);
    check(h, rc);
    // db.wrote is only called when at least one row changed.
    if (u.written > 0) db.wrote(t);
    return u.written;
}

Savepoint::Savepoint(Database& db) : db_(db) { db_.sql().exec("SAVEPOINT durafin_step"); }

// The destructor rolls back only while the savepoint is open. It catches SQLite::Exception, so no
// error leaves the destructor.
Savepoint::~Savepoint() {
    if (!open_) return;
    try {
        // ROLLBACK TO keeps the savepoint on SQLite's stack, so RELEASE follows to remove it.
        db_.sql().exec("ROLLBACK TO durafin_step; RELEASE durafin_step");
    } catch (const SQLite::Exception&) {
        // The transaction is gone already: the command around it rolls back.
    }
}

// Release keeps the writes, and clearing open_ makes the destructor do nothing.
void Savepoint::release() {
    db_.sql().exec("RELEASE durafin_step");
    open_ = false;
}

}  // namespace durafin::tables
