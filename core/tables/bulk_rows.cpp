#include "core/tables/bulk_rows.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <exception>
#include <memory>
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
    return s + ") FROM tr2 WHERE " + where + " ORDER BY rowid";
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
}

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
    static const std::vector<size_t> fields = [] {
        std::vector<size_t> v;
        for (const char* f : kBriefFields) v.push_back(static_cast<size_t>(Tr2Row::def().field_index(f)));
        return v;
    }();
    try {
        Tr2Brief x;
        Tr2Values& v = x.values;
        v.row_id = sqlite3_value_int64(argv[1]);
        size_t i = 0;
        auto text = [&](std::string_view& out) {
            sqlite3_value* a = argv[2 + i++];
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(a));
            out = p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(a))) : std::string_view();
        };
        auto number = [&](double& out) {
            out = checked_number(Tr2Row::def(), fields[i], v.row_id, sqlite3_value_double(argv[2 + i]));
            ++i;
        };
        auto integer = [&](int& out) { out = static_cast<int>(sqlite3_value_int64(argv[2 + i++])); };
        text(x.qsdm), text(x.qs), text(x.gddm), text(x.zjzh), text(x.code), text(x.name), number(x.amt);
        number(v.price1), text(x.date1), number(v.price2), number(v.cost1), number(v.cost2);
        number(v.income), number(v.inc), number(v.per), number(v.sxf), number(v.yhs), number(v.zk_rate);
        text(x.lxm), integer(v.bs), number(v.birate), text(x.lx);
        walk->row(x);
    } catch (...) {
        walk->error = std::current_exception();
        sqlite3_result_error(ctx, "durafin_tr2_brief: the walk stopped", -1);
    }
}

sqlite3_stmt* prepare_with_functions(sqlite3* db, const std::string& sql);

}  // namespace

void each_brief(Database& db, const std::string& where, const std::function<void(const Tr2Brief&)>& row) {
    sqlite3* h = db.sql().getHandle();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(prepare_with_functions(h, brief_sql(where)),
                                                             sqlite3_finalize);
    BriefWalk walk{row, nullptr};
    check(h, sqlite3_bind_pointer(st.get(), 1, &walk, kBriefRow, nullptr));
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(st.get());
    if (walk.error) std::rethrow_exception(walk.error);
    check(h, rc);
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
                     {"durafin_tr2_value", 3, value_function}};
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
