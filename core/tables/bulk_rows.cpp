#include "core/tables/bulk_rows.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace durafin::tables {

namespace {

// The columns each_brief hands to its function after the row id, in this order.
constexpr const char* kBriefFields[] = {"QSDM",  "QS",      "GDDM",  "ZJZH",  "CODE",   "NAME", "AMT", "PRICE1",
                                        "DATE1", "PRICE2",  "COST1", "COST2", "INCOME", "INC",  "PER", "SXF",
                                        "YHS",   "ZK_RATE", "LXM",   "BS",    "BIRATE", "LX"};
constexpr const char* kBriefRow = "durafin_tr2_brief";

std::string brief_sql(const std::string& where) {
    std::string s = "SELECT durafin_tr2_brief(?1, rowid";
    for (const char* f : kBriefFields) s += ", " + sql_name(f);
    return s + ") FROM tr2 WHERE rowid BETWEEN ?2 AND ?3 AND (" + where + ") ORDER BY rowid";
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
}

// A walk over listed rows steps over at most this many rows it does not need between two it
// needs; a longer gap ends the range it walks and the next listed row is looked up by its id.
// Stepping over a row costs a fraction of a look-up, so a book of mostly closed rows reads
// only its open rows, and a book of open rows is walked in one range.
constexpr std::uint64_t kGapWalked = 16;

// Runs a statement whose ?2 and ?3 bound the row ids it reads, over ranges that hold every
// row of `ids` (ascending), each range to its end; the result of the last step, which is
// SQLITE_DONE when every range ran through. `ran` gets each range's statement once it ran.
template <class Ran>
int step_ranges(sqlite3_stmt* st, const std::vector<std::int64_t>& ids, Ran ran) {
    int rc = SQLITE_DONE;
    for (size_t first = 0; first < ids.size() && rc == SQLITE_DONE;) {
        size_t last = first;
        while (last + 1 < ids.size() &&
               static_cast<std::uint64_t>(ids[last + 1]) - static_cast<std::uint64_t>(ids[last]) <= kGapWalked)
            ++last;
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 2, ids[first]);
        sqlite3_bind_int64(st, 3, ids[last]);
        do rc = sqlite3_step(st);
        while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE) ran();
        first = last + 1;
    }
    return rc;
}

// The holdings fields of the given column names, in their order.
template <size_t N>
std::vector<size_t> field_indexes(const char* const (&names)[N]) {
    std::vector<size_t> v;
    for (const char* f : names) v.push_back(static_cast<size_t>(Tr2Row::def().field_index(f)));
    return v;
}

// Reads a function's arguments after the row id, in turn, as the fields of a holdings row
// (`fields`, in argument order): texts as views into SQLite's buffers, numbers checked as
// from_record checks them.
class RowArguments {
public:
    // Sets the row id of `row`.
    RowArguments(sqlite3_value** argv, const std::vector<size_t>& fields, Tr2Brief& row)
        : argv_(argv), fields_(fields), row_id_(row.values.row_id = sqlite3_value_int64(argv[1])) {}

    void text(std::string_view& out) {
        sqlite3_value* a = argv_[2 + i_++];
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(a));
        out = p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(a))) : std::string_view();
    }
    void number(double& out) {
        out = checked_number(Tr2Row::def(), fields_[i_], row_id_, sqlite3_value_double(argv_[2 + i_]));
        ++i_;
    }
    void integer(int& out) { out = static_cast<int>(sqlite3_value_int64(argv_[2 + i_++])); }

private:
    sqlite3_value** argv_;
    const std::vector<size_t>& fields_;
    std::int64_t row_id_;
    size_t i_ = 0;
};

// What the function hands each row to, and the first error it met, which it cannot throw
// through SQLite.
struct BriefWalk {
    const std::function<void(const Tr2Brief&)>& row;
    std::exception_ptr error;
};

// Hands the row, read from its arguments, to the walk: reading the columns as arguments
// inside SQLite costs half of reading them one API call at a time. The numbers are checked
// as from_record checks them.
void brief_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* walk = static_cast<BriefWalk*>(sqlite3_value_pointer(argv[0], kBriefRow));
    if (!walk || argc != 2 + static_cast<int>(std::size(kBriefFields)))
        return sqlite3_result_error(ctx, "durafin_tr2_brief: no walk", -1);
    static const std::vector<size_t> fields = field_indexes(kBriefFields);
    try {
        Tr2Brief x;
        RowArguments a(argv, fields, x);
        Tr2Values& v = x.values;
        a.text(x.qsdm), a.text(x.qs), a.text(x.gddm), a.text(x.zjzh), a.text(x.code), a.text(x.name);
        a.number(x.amt), a.number(v.price1), a.text(x.date1), a.number(v.price2), a.number(v.cost1);
        a.number(v.cost2), a.number(v.income), a.number(v.inc), a.number(v.per), a.number(v.sxf);
        a.number(v.yhs), a.number(v.zk_rate), a.text(x.lxm), a.integer(v.bs), a.number(v.birate), a.text(x.lx);
        walk->row(x);
    } catch (...) {
        walk->error = std::current_exception();
        sqlite3_result_error(ctx, "durafin_tr2_brief: the walk stopped", -1);
    }
}

sqlite3_stmt* prepare_with_functions(sqlite3* db, const std::string& sql);

}  // namespace

namespace {

// Hands each row the statement of `where` reads to `row`, where `step` runs the statement
// with its row-id bounds bound and gives the result of its last step.
template <class Step>
void brief_walk(Database& db, const std::string& where, const std::function<void(const Tr2Brief&)>& row, Step step) {
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare_with_functions(h, brief_sql(where)),
                                                             sqlite3_finalize);
    BriefWalk walk{row, nullptr};
    check(h, sqlite3_bind_pointer(st.get(), 1, &walk, kBriefRow, nullptr));
    const int rc = step(st.get());
    if (walk.error) std::rethrow_exception(walk.error);
    check(h, rc);
}

}  // namespace

void each_brief(Database& db, const std::string& where, const std::function<void(const Tr2Brief&)>& row) {
    brief_walk(db, where, row, [](sqlite3_stmt* st) {
        sqlite3_bind_int64(st, 2, std::numeric_limits<std::int64_t>::min());
        sqlite3_bind_int64(st, 3, std::numeric_limits<std::int64_t>::max());
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
        return rc;
    });
}

void each_brief(Database& db, const std::string& where, const std::vector<std::int64_t>& ids,
                const std::function<void(const Tr2Brief&)>& row) {
    brief_walk(db, where, row, [&](sqlite3_stmt* st) { return step_ranges(st, ids, [] {}); });
}

namespace {

// The rows to write reach SQLite as a pointer bound to a parameter, read by two functions:
// whether a row id is listed, and field k of a listed row (1 = PRICE1 ... 12 = BS). The
// place found last is kept beside the list, so that every call for the same row, and the
// next row while the table is walked in row-id order, is found in a step.
constexpr const char* kValuesList = "durafin_tr2_values";

struct ValuesList {
    const std::vector<const Tr2Values*>& rows;
    size_t at = 0;
};

// The bound list, kept with the call site after its first call, since SQLite checks a
// pointer's type by comparing names at every call.
ValuesList* list_of(sqlite3_context* ctx, sqlite3_value** argv) {
    if (auto* list = static_cast<ValuesList*>(sqlite3_get_auxdata(ctx, 0))) return list;
    auto* list = static_cast<ValuesList*>(sqlite3_value_pointer(argv[0], kValuesList));
    if (list) sqlite3_set_auxdata(ctx, 0, list, nullptr);
    return list;
}

const Tr2Values* listed(sqlite3_context* ctx, sqlite3_value** argv) {
    ValuesList* list = list_of(ctx, argv);
    if (!list) return nullptr;
    const std::vector<const Tr2Values*>& rows = list->rows;
    const std::int64_t id = sqlite3_value_int64(argv[1]);
    size_t at = list->at;
    if (at >= rows.size() || rows[at]->row_id > id)
        at = static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), id,
                                                  [](const Tr2Values* r, std::int64_t x) { return r->row_id < x; }) -
                                 rows.begin());
    while (at < rows.size() && rows[at]->row_id < id) ++at;
    list->at = at;
    return at < rows.size() && rows[at]->row_id == id ? rows[at] : nullptr;
}

void listed_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, listed(ctx, argv) != nullptr);
}

void value_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Tr2Values* v = listed(ctx, argv);
    const int k = sqlite3_value_int(argv[2]);
    if (!v || k < 1 || k > 12) return sqlite3_result_error(ctx, "durafin_tr2_value: no such row or field", -1);
    if (k == 12) sqlite3_result_int64(ctx, v->bs);
    else sqlite3_result_double(ctx, v->numbers()[static_cast<size_t>(k - 1)]);
}

// The update walks the listed range of row ids in order and rewrites the given fields of the
// listed rows in place, one pass over the table as a set-based UPDATE makes it.
std::string write_values_sql(ValueFields fields) {
    std::string s = "UPDATE tr2 SET ";
    const char* comma = "";
    for (size_t k = 0; k < std::size(kValueFieldNames); ++k) {
        if (!(fields & (1u << k))) continue;
        s += comma + sql_name(kValueFieldNames[k]) + " = durafin_tr2_value(?1, rowid, " + std::to_string(k + 1) + ")";
        comma = ", ";
    }
    return s + " WHERE rowid BETWEEN ?2 AND ?3 AND durafin_tr2_listed(?1, rowid)";
}

// The revaluing UPDATE: one function per row decides whether the row changes and computes its
// new values, which a second function then hands to each field of that row. The row read
// last is kept with its row id, so that a field is only ever given the values of its own row.
constexpr const char* kRevaluation = "durafin_tr2_revaluation";
constexpr const char* kRevalueFields[] = {"QSDM", "ZJZH", "AMT", "PRICE1", "PRICE2",  "COST1",  "COST2", "INCOME",
                                          "INC",  "PER",  "SXF", "YHS",    "ZK_RATE", "BIRATE", "BS",    "LX"};

struct Revaluation {
    const std::vector<std::int64_t>& ids;
    const Revalue& revalue;
    size_t at = 0;  // the place in `ids` found last
    Tr2Values out;  // the new values of the row decided last
    std::exception_ptr error;
};

Revaluation* revaluation_of(sqlite3_context* ctx, sqlite3_value** argv) {
    if (auto* r = static_cast<Revaluation*>(sqlite3_get_auxdata(ctx, 0))) return r;
    auto* r = static_cast<Revaluation*>(sqlite3_value_pointer(argv[0], kRevaluation));
    if (r) sqlite3_set_auxdata(ctx, 0, r, nullptr);
    return r;
}

// The place of a row id in the ascending list, found from the place found last: the table is
// walked in row-id order, so it is mostly the next one.
std::optional<size_t> place_of(const std::vector<std::int64_t>& ids, size_t& at, std::int64_t id) {
    if (at >= ids.size() || ids[at] > id)
        at = static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    while (at < ids.size() && ids[at] < id) ++at;
    if (at < ids.size() && ids[at] == id) return at;
    return std::nullopt;
}

void revalue_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Revaluation* r = revaluation_of(ctx, argv);
    if (!r || argc != 2 + static_cast<int>(std::size(kRevalueFields)))
        return sqlite3_result_error(ctx, "durafin_tr2_revalue: no revaluation", -1);
    static const std::vector<size_t> fields = field_indexes(kRevalueFields);
    try {
        Tr2Brief x;
        RowArguments a(argv, fields, x);
        const std::optional<size_t> place = place_of(r->ids, r->at, x.values.row_id);
        if (!place) return sqlite3_result_int(ctx, 0);
        Tr2Values& v = x.values;
        a.text(x.qsdm), a.text(x.zjzh), a.number(x.amt), a.number(v.price1), a.number(v.price2);
        a.number(v.cost1), a.number(v.cost2), a.number(v.income), a.number(v.inc), a.number(v.per);
        a.number(v.sxf), a.number(v.yhs), a.number(v.zk_rate), a.number(v.birate), a.integer(v.bs), a.text(x.lx);
        const bool changed = r->revalue(*place, x, r->out);
        r->out.row_id = v.row_id;
        sqlite3_result_int(ctx, changed);
    } catch (...) {
        r->error = std::current_exception();
        sqlite3_result_error(ctx, "durafin_tr2_revalue: the walk stopped", -1);
    }
}

void new_value_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Revaluation* r = revaluation_of(ctx, argv);
    const int k = sqlite3_value_int(argv[2]);
    if (!r || r->out.row_id != sqlite3_value_int64(argv[1]) || k < 1 || k > 12)
        return sqlite3_result_error(ctx, "durafin_tr2_new_value: not the row revalued last", -1);
    if (k == 12) sqlite3_result_int64(ctx, r->out.bs);
    else sqlite3_result_double(ctx, r->out.numbers()[static_cast<size_t>(k - 1)]);
}

std::string revalue_sql(const std::string& where, ValueFields fields) {
    std::string s = "UPDATE tr2 SET ";
    const char* comma = "";
    for (size_t k = 0; k < std::size(kValueFieldNames); ++k) {
        if (!(fields & (1u << k))) continue;
        s += comma + sql_name(kValueFieldNames[k]) + " = durafin_tr2_new_value(?1, rowid, " + std::to_string(k + 1) +
             ")";
        comma = ", ";
    }
    s += " WHERE rowid BETWEEN ?2 AND ?3 AND (" + where + ") AND durafin_tr2_revalue(?1, rowid";
    for (const char* f : kRevalueFields) s += ", " + sql_name(f);
    return s + ")";
}

// A statement that uses the functions above, which are made known to the connection the
// first time.
sqlite3_stmt* prepare_with_functions(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) return st;
    const struct {
        const char* name;
        int args;
        void (*body)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{kBriefRow, 2 + static_cast<int>(std::size(kBriefFields)), brief_function},
                     {"durafin_tr2_listed", 2, listed_function},
                     {"durafin_tr2_value", 3, value_function},
                     {"durafin_tr2_revalue", 2 + static_cast<int>(std::size(kRevalueFields)), revalue_function},
                     {"durafin_tr2_new_value", 3, new_value_function}};
    for (const auto& f : functions)
        check(db,
              sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, nullptr, f.body, nullptr, nullptr, nullptr));
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
    return st;
}

}  // namespace

ValueFields differing_fields(const Tr2Values& a, const Tr2Values& b) {
    const std::array<double, 11> x = a.numbers(), y = b.numbers();
    ValueFields fields = a.bs != b.bs ? ValueFields{1u << 11} : ValueFields{0};
    for (size_t k = 0; k < std::size(x); ++k)
        if (std::bit_cast<std::uint64_t>(x[k]) != std::bit_cast<std::uint64_t>(y[k])) fields |= ValueFields(1u << k);
    return fields;
}

void write_values(Database& db, const std::vector<const Tr2Values*>& rows, ValueFields fields) {
    fields &= kAllValueFields;
    if (rows.empty() || fields == 0) return;
    if (!std::is_sorted(rows.begin(), rows.end(),
                        [](const Tr2Values* a, const Tr2Values* b) { return a->row_id < b->row_id; }))
        throw std::invalid_argument("write_values: rows not in row-id order");
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare_with_functions(h, write_values_sql(fields)),
                                                             sqlite3_finalize);
    ValuesList list{rows};
    check(h, sqlite3_bind_pointer(st.get(), 1, &list, kValuesList, nullptr));
    check(h, sqlite3_bind_int64(st.get(), 2, rows.front()->row_id));
    check(h, sqlite3_bind_int64(st.get(), 3, rows.back()->row_id));
    check(h, sqlite3_step(st.get()));
    db.wrote(Tr2Row::def());
}

}  // namespace durafin::tables

namespace durafin::tables {

void revalue_rows(Database& db, const std::string& where, const std::vector<std::int64_t>& ids, ValueFields fields,
                  const Revalue& revalue) {
    fields &= kAllValueFields;
    if (ids.empty() || fields == 0) return;
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare_with_functions(h, revalue_sql(where, fields)),
                                                             sqlite3_finalize);
    Revaluation r{ids, revalue, 0, {}, nullptr};
    check(h, sqlite3_bind_pointer(st.get(), 1, &r, kRevaluation, nullptr));
    // A savepoint around the statement, so that a walk that stops leaves no row of it written.
    check(h, sqlite3_exec(h, "SAVEPOINT durafin_revalue", nullptr, nullptr, nullptr));
    int written = 0;
    const int rc = step_ranges(st.get(), ids, [&] { written += sqlite3_changes(h); });
    if (r.error || rc != SQLITE_DONE) {
        const std::string message = sqlite3_errmsg(h);
        st.reset();
        check(h, sqlite3_exec(h, "ROLLBACK TO durafin_revalue; RELEASE durafin_revalue", nullptr, nullptr, nullptr));
        if (r.error) std::rethrow_exception(r.error);
        throw SQLite::Exception(message, rc);
    }
    check(h, sqlite3_exec(h, "RELEASE durafin_revalue", nullptr, nullptr, nullptr));
    if (written > 0) db.wrote(Tr2Row::def());
}

}  // namespace durafin::tables
