#include "core/tables/rows.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <variant>

#include "core/common/numbers.h"

namespace durafin::tables {

namespace {

// A stored infinity or NaN (written by another program) is reported, never used.
double checked_number(const TableDef& t, size_t field, std::int64_t row_id, double v) {
    if (!std::isfinite(v))
        throw FieldValueError("表" + t.file + "第" + std::to_string(row_id) + "号记录的字段" + t.fields[field].name +
                              "不是有效的数值: " + general_format(v));
    return v;
}

// Reads and writes the cells of a record in table order.
class Cells {
public:
    explicit Cells(const Record& r) : r_(&r) {}
    explicit Cells(Record& r) : r_(&r), w_(&r) {}

    std::string text() { return std::get<std::string>(r_->cell(i_++)); }
    double number() {
        const double v = checked_number(r_->def(), i_, r_->row_id(), std::get<double>(r_->cell(i_)));
        ++i_;
        return v;
    }
    int integer() { return static_cast<int>(std::get<std::int64_t>(r_->cell(i_++))); }
    bool boolean() { return std::get<std::int64_t>(r_->cell(i_++)) != 0; }
    Date date() { return Date::parse(text()); }

    void put(const std::string& v) { w_->set_cell(i_++, v); }
    void put(double v) { w_->set_cell(i_++, v); }
    void put(int v) { w_->set_cell(i_++, std::int64_t{v}); }
    void put(bool v) { w_->set_cell(i_++, std::int64_t{v ? 1 : 0}); }
    void put(const Date& v) { w_->set_cell(i_++, v.iso()); }

private:
    const Record* r_;
    Record* w_ = nullptr;
    size_t i_ = 0;
};

}  // namespace

const TableDef& Tr2Row::def() {
    static const TableDef& t = table_def("tr2");
    return t;
}

Tr2Row Tr2Row::from_record(const Record& r) {
    Cells c(r);
    Tr2Row x;
    x.row_id = r.row_id();
    x.wth = c.text(), x.qsdm = c.text(), x.qs = c.text(), x.gddm = c.text(), x.zjzh = c.text();
    x.code = c.text(), x.name = c.text(), x.amt = c.number(), x.price1 = c.number(), x.date1 = c.date();
    x.price2 = c.number(), x.date2 = c.date(), x.cost1 = c.number(), x.cost2 = c.number();
    x.income = c.number(), x.inc = c.number(), x.per = c.number(), x.note = c.text(), x.sxf = c.number();
    x.yhs = c.number(), x.cj_dh = c.text(), x.zk_rate = c.number(), x.lxm = c.text(), x.bs = c.integer();
    x.birate = c.number(), x.lx = c.text();
    return x;
}

Record Tr2Row::to_record() const {
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(wth), c.put(qsdm), c.put(qs), c.put(gddm), c.put(zjzh), c.put(code), c.put(name), c.put(amt);
    c.put(price1), c.put(date1), c.put(price2), c.put(date2), c.put(cost1), c.put(cost2), c.put(income);
    c.put(inc), c.put(per), c.put(note), c.put(sxf), c.put(yhs), c.put(cj_dh), c.put(zk_rate), c.put(lxm);
    c.put(bs), c.put(birate), c.put(lx);
    return r;
}

const std::string& Tr2Row::columns() {
    static const std::string c = "rowid, " + def().column_list();
    return c;
}

namespace {

// Reads the columns of the current row of a statement in order, as the cells of a record
// are read, straight from the engine's buffers.
class StatementCells {
public:
    StatementCells(sqlite3_stmt* st, std::int64_t row_id) : st_(st), row_id_(row_id) {}

    void text(std::string& out) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, ++i_));
        out.assign(p ? p : "", p ? static_cast<size_t>(sqlite3_column_bytes(st_, i_)) : 0);
    }
    void number(double& out) {
        ++i_;
        out = checked_number(Tr2Row::def(), static_cast<size_t>(i_ - 1), row_id_, sqlite3_column_double(st_, i_));
    }
    void integer(int& out) { out = static_cast<int>(sqlite3_column_int64(st_, ++i_)); }
    void date(Date& out) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, ++i_));
        out = p ? Date::parse({p, static_cast<size_t>(sqlite3_column_bytes(st_, i_))}) : Date();
    }

private:
    sqlite3_stmt* st_;
    std::int64_t row_id_;
    int i_ = 0;  // column 0 is the row id
};

}  // namespace

Tr2Reader::Tr2Reader(Database& db, const std::string& sql) : db_(db.sql().getHandle()) {
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st_, nullptr);
    if (rc != SQLITE_OK) throw SQLite::Exception(db_, rc);
}

Tr2Reader::~Tr2Reader() { sqlite3_finalize(st_); }

bool Tr2Reader::next(Tr2Row& x) {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) throw SQLite::Exception(db_, rc);
    x.row_id = sqlite3_column_int64(st_, 0);
    StatementCells c(st_, x.row_id);
    c.text(x.wth), c.text(x.qsdm), c.text(x.qs), c.text(x.gddm), c.text(x.zjzh), c.text(x.code), c.text(x.name);
    c.number(x.amt), c.number(x.price1), c.date(x.date1), c.number(x.price2), c.date(x.date2), c.number(x.cost1);
    c.number(x.cost2), c.number(x.income), c.number(x.inc), c.number(x.per), c.text(x.note), c.number(x.sxf);
    c.number(x.yhs), c.text(x.cj_dh), c.number(x.zk_rate), c.text(x.lxm), c.integer(x.bs), c.number(x.birate);
    c.text(x.lx);
    return true;
}

namespace {

// The rows to write, as an eponymous virtual table over a list in memory: the list is
// handed to it as a pointer bound to its hidden column "list".
constexpr const char* kValuesTable = "durafin_tr2_values";
enum ValuesColumn { kId, kPrice1, kPrice2, kCost1, kCost2, kIncome, kInc, kPer, kSxf, kYhs, kZkRate, kBirate, kBs, kList };

struct ValuesCursor : sqlite3_vtab_cursor {
    const std::vector<Tr2Values>* rows = nullptr;
    size_t at = 0;
};

int values_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db,
                                        "CREATE TABLE x(id, price1, price2, cost1, cost2, income, inc, per, sxf, yhs, "
                                        "zk_rate, birate, bs, list HIDDEN)");
    if (rc == SQLITE_OK) *out = new sqlite3_vtab{};
    return rc;
}

int values_disconnect(sqlite3_vtab* t) {
    delete t;
    return SQLITE_OK;
}

// Only a scan of a given list: without it the table has no rows to offer.
int values_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == kList && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1e5;
            info->estimatedRows = 100000;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int values_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new ValuesCursor{};
    return SQLITE_OK;
}

int values_close(sqlite3_vtab_cursor* c) {
    delete static_cast<ValuesCursor*>(c);
    return SQLITE_OK;
}

int values_filter(sqlite3_vtab_cursor* c, int, const char*, int argc, sqlite3_value** argv) {
    auto* cur = static_cast<ValuesCursor*>(c);
    cur->rows = argc > 0 ? static_cast<const std::vector<Tr2Values>*>(sqlite3_value_pointer(argv[0], kValuesTable))
                         : nullptr;
    cur->at = 0;
    return SQLITE_OK;
}

int values_next(sqlite3_vtab_cursor* c) {
    ++static_cast<ValuesCursor*>(c)->at;
    return SQLITE_OK;
}

int values_eof(sqlite3_vtab_cursor* c) {
    const auto* cur = static_cast<ValuesCursor*>(c);
    return !cur->rows || cur->at >= cur->rows->size();
}

int values_column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int column) {
    const auto* cur = static_cast<ValuesCursor*>(c);
    const Tr2Values& v = (*cur->rows)[cur->at];
    const double numbers[] = {0, v.price1, v.price2, v.cost1, v.cost2, v.income, v.inc, v.per, v.sxf, v.yhs,
                              v.zk_rate, v.birate};
    if (column == kId) sqlite3_result_int64(ctx, v.row_id);
    else if (column == kBs) sqlite3_result_int64(ctx, v.bs);
    else if (column < kBs) sqlite3_result_double(ctx, numbers[column]);
    else sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int values_rowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(static_cast<ValuesCursor*>(c)->at);
    return SQLITE_OK;
}

const sqlite3_module kValuesModule = {.iVersion = 0,
                                     .xCreate = nullptr,  // eponymous only: it exists in every connection
                                     .xConnect = values_connect,
                                     .xBestIndex = values_best_index,
                                     .xDisconnect = values_disconnect,
                                     .xDestroy = values_disconnect,
                                     .xOpen = values_open,
                                     .xClose = values_close,
                                     .xFilter = values_filter,
                                     .xNext = values_next,
                                     .xEof = values_eof,
                                     .xColumn = values_column,
                                     .xRowid = values_rowid,
                                     .xUpdate = nullptr,
                                     .xBegin = nullptr,
                                     .xSync = nullptr,
                                     .xCommit = nullptr,
                                     .xRollback = nullptr,
                                     .xFindFunction = nullptr,
                                     .xRename = nullptr,
                                     .xSavepoint = nullptr,
                                     .xRelease = nullptr,
                                     .xRollbackTo = nullptr,
                                     .xShadowName = nullptr};

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
}

}  // namespace

void write_values(Database& db, const std::vector<Tr2Values>& rows) {
    if (rows.empty()) return;
    sqlite3* h = db.sql().getHandle();
    check(h, sqlite3_create_module_v2(h, kValuesTable, &kValuesModule, nullptr, nullptr));
    static const std::string sql = std::string("UPDATE tr2 SET \"PRICE1\" = v.price1, \"PRICE2\" = v.price2, ") +
                                   "\"COST1\" = v.cost1, \"COST2\" = v.cost2, \"INCOME\" = v.income, \"INC\" = v.inc, " +
                                   "\"PER\" = v.per, \"SXF\" = v.sxf, \"YHS\" = v.yhs, \"ZK_RATE\" = v.zk_rate, " +
                                   "\"BIRATE\" = v.birate, \"BS\" = v.bs FROM " + kValuesTable +
                                   "(?) AS v WHERE tr2.rowid = v.id";
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(st, sqlite3_finalize);
    check(h, sqlite3_bind_pointer(st, 1, const_cast<std::vector<Tr2Values>*>(&rows), kValuesTable, nullptr));
    check(h, sqlite3_step(st));
    db.wrote(Tr2Row::def());
}

const TableDef& Fund2Row::def() {
    static const TableDef& t = table_def("fund2");
    return t;
}

Fund2Row Fund2Row::from_record(const Record& r) {
    Cells c(r);
    Fund2Row x;
    x.row_id = r.row_id();
    x.dt = c.date(), x.zjzh = c.text(), x.pycode = c.text(), x.name = c.text(), x.input = c.number();
    x.xabc = c.text(), x.unit = c.number(), x.inc = c.number(), x.price = c.number(), x.fund = c.number();
    x.per = c.number(), x.l_price = c.number(), x.dmoney = c.number(), x.sz = c.number(), x.shz = c.number();
    x.note = c.text(), x.b1 = c.text(), x.czxh = c.integer(), x.num = c.integer(), x.qsdm = c.text();
    return x;
}

Record Fund2Row::to_record() const {
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(dt), c.put(zjzh), c.put(pycode), c.put(name), c.put(input), c.put(xabc), c.put(unit), c.put(inc);
    c.put(price), c.put(fund), c.put(per), c.put(l_price), c.put(dmoney), c.put(sz), c.put(shz), c.put(note);
    c.put(b1), c.put(czxh), c.put(num), c.put(qsdm);
    return r;
}

const TableDef& AccountRow::def() {
    static const TableDef& t = table_def("z");
    return t;
}

AccountRow AccountRow::from_record(const Record& r) {
    Cells c(r);
    AccountRow x;
    x.row_id = r.row_id();
    x.user_name = c.text(), x.user_password = c.text(), x.subdir = c.text(), x.now = c.boolean();
    return x;
}

Record AccountRow::to_record() const {
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(user_name), c.put(user_password), c.put(subdir), c.put(now);
    return r;
}

}  // namespace durafin::tables
