#include "core/tables/database.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <cstring>

#include "core/common/prompter.h"
#include "core/tables/dividend_lots.h"

namespace durafin::tables {

namespace fs = std::filesystem;

namespace {

const char* sql_type(FieldType t) {
    switch (t) {
        case FieldType::Text:
        case FieldType::Date: return "TEXT NOT NULL DEFAULT ''";
        case FieldType::Float: return "REAL NOT NULL DEFAULT ";
        default: return "INTEGER NOT NULL DEFAULT ";
    }
}

std::string create_table_sql(const TableDef& t, const std::string& schema) {
    std::string s = "CREATE TABLE " + schema + "." + sql_name(t.name) + " (";
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const FieldDef& f = t.fields[i];
        if (i) s += ", ";
        s += sql_name(f.name) + " " + sql_type(f.type);
        if (f.type == FieldType::Float) s += std::to_string(f.default_value);
        else if (f.type != FieldType::Text && f.type != FieldType::Date)
            s += std::to_string(static_cast<std::int64_t>(f.default_value));
    }
    return s + ")";
}

std::string create_index(const TableDef& t, const std::string& schema, const std::string& name,
                         const std::vector<std::string>& keys) {
    std::string cols;
    for (const auto& k : keys) cols += (cols.empty() ? "" : ", ") + sql_name(k);
    return "CREATE INDEX IF NOT EXISTS " + schema + "." + sql_name(t.name + "_" + name) + " ON " + sql_name(t.name) +
           " (" + cols + ")";
}

std::string query_index_name(const std::vector<std::string>& keys) {
    std::string name = "by";
    for (const auto& k : keys) name += "_" + k;
    return name;
}

// Indexes that serve the named orders and the program's queries.
std::vector<std::string> create_index_sql(const TableDef& t, const std::string& schema) {
    std::vector<std::string> out;
    for (const OrderDef& o : t.orders)
        if (!o.keys.empty()) out.push_back(create_index(t, schema, o.name, o.keys));
    for (const auto& keys : t.query_indexes) out.push_back(create_index(t, schema, query_index_name(keys), keys));
    return out;
}

// Ordered migrations: entry k brings a file from version k to k + 1.
using Migration = void (*)(SQLite::Database&, const std::string& schema, Alias);

// Version 2: an index of the holdings by code, for the detail list of the main window.
void add_query_indexes(SQLite::Database& db, const std::string& schema, Alias alias) {
    for (const TableDef& t : catalogue())
        if (t.alias == alias)
            for (const auto& keys : t.query_indexes) db.exec(create_index(t, schema, query_index_name(keys), keys));
}

// Version 3: the holdings index by code also holds the name, for the main window's list by code.
void index_code_and_name(SQLite::Database& db, const std::string& schema, Alias alias) {
    if (alias == Alias::Wsp) db.exec("DROP INDEX IF EXISTS " + schema + ".\"tr2_by_CODE\"");
    add_query_indexes(db, schema, alias);
}

// Version 4: each file's change counter, and in the account's file the record of what its
// holdings were last valued at (empty until a recalculation records it).
// A file that already has them (marked with an older version) keeps them.
void add_change_counter(SQLite::Database& db, const std::string& schema, Alias alias) {
    db.exec("CREATE TABLE IF NOT EXISTS " + schema + ".change_count (n INTEGER NOT NULL)");
    db.exec("INSERT INTO " + schema + ".change_count SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM " + schema +
            ".change_count)");
    if (alias == Alias::Wsp)
        db.exec("CREATE TABLE IF NOT EXISTS " + schema +
                ".valued_at (account_count INTEGER NOT NULL, shared_count INTEGER NOT NULL, day TEXT NOT NULL, "
                "cost REAL NOT NULL, market REAL NOT NULL, discount REAL NOT NULL)");
}

// In the account's file, the rows of brokers' trade records booked into the book, each once,
// so that a record imported again books nothing twice.
void add_broker_rows(SQLite::Database& db, const std::string& schema, Alias alias) {
    if (alias != Alias::Wsp) return;
    db.exec("CREATE TABLE IF NOT EXISTS " + schema +
            ".broker_rows (id INTEGER PRIMARY KEY, qsdm TEXT NOT NULL, zjzh TEXT NOT NULL, day TEXT NOT NULL, "
            "action TEXT NOT NULL, code TEXT NOT NULL, quantity REAL, price REAL, amount REAL, balance REAL, "
            "trade_id TEXT NOT NULL, contract_id TEXT NOT NULL, wth TEXT NOT NULL, imported TEXT NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS " + schema + ".broker_rows_by_day ON broker_rows (qsdm, zjzh, day, code)");
}

// In the account's file, the record of the change counters the fund's valuation last ran at
// (empty until a valuation records it).
void add_fund_valued_at(SQLite::Database& db, const std::string& schema, Alias alias) {
    if (alias == Alias::Wsp)
        db.exec("CREATE TABLE IF NOT EXISTS " + schema +
                ".fund_valued_at (account_count INTEGER NOT NULL, shared_count INTEGER NOT NULL)");
}

// Version 5: the indexes a settlement looks the holdings up by and the fund ledger's by
// investor code, the record of the fund's valuation, and the booked broker rows.
void add_version_5(SQLite::Database& db, const std::string& schema, Alias alias) {
    add_query_indexes(db, schema, alias);
    add_fund_valued_at(db, schema, alias);
    add_broker_rows(db, schema, alias);
}

}  // namespace

void fill_dividend_lots(SQLite::Database& db, const std::string& schema) {
    db.exec("INSERT INTO " + schema +
            ".dividend_lots (qsdm, zjzh, gddm, code, day, shares, per_share) SELECT \"QSDM\", \"ZJZH\", \"GDDM\", "
            "\"CODE\", \"DATE1\", \"AMT\", 0 FROM " +
            schema +
            ".tr2 WHERE \"WTH\" = '' AND \"BS\" = 1 AND \"AMT\" > 0 AND \"CODE\" <> 'xj' AND \"QSDM\" NOT IN "
            "('zzc', 'zzz') AND NOT EXISTS (SELECT 1 FROM " +
            schema + ".dividend_lots) ORDER BY \"DATE1\", rowid");
}

namespace {

// The dividends an account received and the dividend tax charged on its sales (in the
// account's file), the purchases each sale takes its shares from first in, first out, with
// the dividend each share received (filled from the open long lots a file already holds),
// and which charged taxes a broker's tax row was matched to; in the installation's file,
// the option of each security type to tax dividends by holding period.
void add_dividend_tables(SQLite::Database& db, const std::string& schema, Alias alias) {
    if (alias == Alias::Curr) {
        db.exec("CREATE TABLE IF NOT EXISTS " + schema +
                ".type_options (lx TEXT PRIMARY KEY, dividend_tax_by_holding INTEGER NOT NULL)");
        return;
    }
    db.exec("CREATE TABLE IF NOT EXISTS " + schema +
            ".dividend_credits (id INTEGER PRIMARY KEY, day TEXT NOT NULL, qsdm TEXT NOT NULL, zjzh TEXT NOT NULL, "
            "gddm TEXT NOT NULL, code TEXT NOT NULL, shares REAL NOT NULL, per_share REAL NOT NULL, gross REAL NOT "
            "NULL, tax REAL NOT NULL, net REAL NOT NULL)");
    db.exec("CREATE TABLE IF NOT EXISTS " + schema +
            ".dividend_tax (id INTEGER PRIMARY KEY, day TEXT NOT NULL, qsdm TEXT NOT NULL, zjzh TEXT NOT NULL, "
            "gddm TEXT NOT NULL, code TEXT NOT NULL, wth TEXT NOT NULL, shares REAL NOT NULL, tax REAL NOT NULL, "
            "source TEXT NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS " + schema + ".dividend_tax_by_code ON dividend_tax (zjzh, code, day)");
    db.exec("CREATE TABLE IF NOT EXISTS " + schema + ".dividend_tax_matched (tax_id INTEGER PRIMARY KEY)");
    db.exec("CREATE TABLE IF NOT EXISTS " + schema +
            ".dividend_lots (id INTEGER PRIMARY KEY, qsdm TEXT NOT NULL, zjzh TEXT NOT NULL, gddm TEXT NOT NULL, "
            "code TEXT NOT NULL, day TEXT NOT NULL, shares REAL NOT NULL, per_share REAL NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS " + schema +
            ".dividend_lots_by_holder ON dividend_lots (qsdm, gddm, code, day)");
    db.exec("CREATE INDEX IF NOT EXISTS " + schema + ".dividend_lots_by_code ON dividend_lots (code, day)");
    fill_dividend_lots(db, schema);
}

// In the account's file, each fund account's value on the days the holdings were valued: its
// cash, and the cost and market value of its open positions, one row per account and day.
void add_account_values(SQLite::Database& db, const std::string& schema, Alias alias) {
    if (alias != Alias::Wsp) return;
    db.exec("CREATE TABLE IF NOT EXISTS " + schema +
            ".account_values (day TEXT NOT NULL, qsdm TEXT NOT NULL, zjzh TEXT NOT NULL, cash REAL NOT NULL, "
            "cost REAL NOT NULL, market REAL NOT NULL, PRIMARY KEY (day, qsdm, zjzh))");
}

// Version 6: the dividend records and the history of the accounts' values.
void add_version_6(SQLite::Database& db, const std::string& schema, Alias alias) {
    add_dividend_tables(db, schema, alias);
    add_account_values(db, schema, alias);
}

const std::vector<Migration> kMigrations = {add_query_indexes, index_code_and_name, add_change_counter, add_version_5,
                                            add_version_6};

}  // namespace

Database::Database(const fs::path& file, const fs::path& dir)
    : db_(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX), installation_dir_(dir) {
    db_.setBusyTimeout(kBusyTimeoutMs);
    // 32 MB: a book of 100,000 lots stays in memory from one window to the next, while a walk of
    // a bigger book reads on from the system's file cache instead of holding the whole file.
    db_.exec("PRAGMA cache_size = -32768");
    sqlite3_update_hook(db_.getHandle(), &Database::note_write, this);
}

// Which file a written row belongs to, for the change counters.
void Database::note_write(void* self, int, const char* schema, const char*, long long) {
    auto* db = static_cast<Database*>(self);
    if (std::strcmp(schema, "main") == 0) db->wrote_shared_ = true;
    else if (std::strcmp(schema, "wsp") == 0) db->wrote_account_ = true;
}

std::unique_ptr<Database> Database::open(const fs::path& installation_dir, bool create) {
    fs::path file = installation_dir / kSharedFile;
    if (!create && !fs::exists(file)) throw DatabaseError("找不到数据库文件" + file.string());
    if (create) fs::create_directories(installation_dir);
    try {
        std::unique_ptr<Database> db(new Database(file, installation_dir));
        db->use_wal("main");
        db->ensure_schema(Alias::Curr, "main", create);
        db->leave_writes_uncounted();
        return db;
    } catch (const SQLite::Exception& e) {
        fail(e, file.string(), file.string());
    }
}

void Database::attach_account(const fs::path& data_dir, bool create) {
    detach_account();
    fs::path file = data_dir / kAccountFile;
    if (!create && !fs::exists(file)) throw DatabaseError("找不到帐户数据文件" + file.string());
    if (create) fs::create_directories(data_dir);
    try {
        SQLite::Statement attach(db_, "ATTACH DATABASE ? AS wsp");
        attach.bind(1, file.string());
        attach.exec();
    } catch (const SQLite::Exception& e) {
        fail(e, file.string(), file.string());
    }
    account_dir_ = data_dir;
    try {
        db_.exec("PRAGMA wsp.cache_size = -32768");
        use_wal("wsp");
        ensure_schema(Alias::Wsp, "wsp", create);
        leave_writes_uncounted();
    } catch (const SQLite::Exception& e) {
        detach_account();
        fail(e, file.string(), file.string());
    } catch (...) {
        detach_account();
        throw;
    }
}

// Write-ahead logging lets a reader go on while another program writes, and a writer wait
// for the other's commit instead of failing at once.
void Database::use_wal(const std::string& schema) {
    SQLite::Statement q(db_, "PRAGMA " + schema + ".journal_mode = WAL");
    q.executeStep();
}

std::uint64_t Database::changes(const TableDef& t) const {
    auto it = changes_.find(&t);
    std::uint64_t own = it == changes_.end() ? 0 : it->second;
    return t.alias == Alias::Wsp ? own + (account_switches_ << 32) : own;
}

void Database::detach_account() {
    if (!account_dir_) return;
    ++account_switches_;
    statements_.clear();  // statements over wsp must be finalised before it is detached
    writes_.clear();
    db_.exec("DETACH DATABASE wsp");
    account_dir_.reset();
}

const fs::path& Database::account_dir() const {
    if (!account_dir_) throw DatabaseError("尚未进入管理帐户");
    return *account_dir_;
}

void Database::ensure_schema(Alias alias, const std::string& schema, bool create) {
    const std::string file =
        (schema == "main" ? installation_dir_ / kSharedFile : *account_dir_ / kAccountFile).string();
    bool has_version = false;
    {
        SQLite::Statement q(db_, "SELECT count(*) FROM " + schema + ".sqlite_master WHERE name = 'schema_version'");
        q.executeStep();
        has_version = q.getColumn(0).getInt() > 0;
    }
    if (!has_version) {
        if (!create) throw DatabaseError("数据库文件不是Durafin的数据库: " + file);
        SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
        db_.exec("CREATE TABLE " + schema + ".schema_version (version INTEGER NOT NULL)");
        db_.exec("INSERT INTO " + schema + ".schema_version VALUES (" + std::to_string(kSchemaVersion) + ")");
        for (const TableDef& t : catalogue()) {
            if (t.alias != alias) continue;
            db_.exec(create_table_sql(t, schema));
            for (const auto& s : create_index_sql(t, schema)) db_.exec(s);
        }
        add_change_counter(db_, schema, alias);
        add_fund_valued_at(db_, schema, alias);
        add_broker_rows(db_, schema, alias);
        add_dividend_tables(db_, schema, alias);
        add_account_values(db_, schema, alias);
        tx.commit();
        return;
    }
    if (schema_version(schema, file) != kSchemaVersion) migrate(alias, schema, file);
}

// The version a file records: a missing, empty or zero version is refused, as is a file of
// a newer Durafin.
int Database::schema_version(const std::string& schema, const std::string& file) {
    SQLite::Statement q(db_, "SELECT version FROM " + schema + ".schema_version");
    int version = q.executeStep() && q.getColumn(0).isInteger() ? q.getColumn(0).getInt() : 0;
    if (version < 1) throw DatabaseError("数据库文件的版本号无效: " + file);
    if (version > kSchemaVersion) throw DatabaseError("数据库文件由更新版本的Durafin建立，请升级程序: " + file);
    return version;
}

// Brings an older file to this version, under the write lock so that two programs opening
// it at once migrate it once.
void Database::migrate(Alias alias, const std::string& schema, const std::string& file) {
    SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = schema_version(schema, file);
    for (int v = version; v < kSchemaVersion; ++v) kMigrations.at(static_cast<size_t>(v - 1))(db_, schema, alias);
    if (version != kSchemaVersion)
        db_.exec("UPDATE " + schema + ".schema_version SET version = " + std::to_string(kSchemaVersion));
    tx.commit();
}

void Database::command(const std::function<void()>& body) {
    if (depth_ > 0) {
        body();
        return;
    }
    try {
        SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(x) { ++d; }
            ~Depth() { --d; }
        } depth(depth_);
        try {
            body();
        } catch (const Stopped&) {
            count_writes();
            tx.commit();
            throw;
        }
        count_writes();
        tx.commit();
    } catch (const SQLite::Exception& e) {
        leave_writes_uncounted();  // rolled back
        fail(e);
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        leave_writes_uncounted();  // rolled back
        throw;
    }
}

// A row written to neither file (a temporary table) or a table emptied at once, which the
// engine reports to no hook, raises both counters.
void Database::count_writes() {
    const std::int64_t total = sqlite3_total_changes64(db_.getHandle());
    if (total == counted_total_ && !wrote_shared_ && !wrote_account_) return;
    const bool known = wrote_shared_ || wrote_account_;
    if (wrote_shared_ || !known) db_.exec("UPDATE main.change_count SET n = n + 1");
    if (account_dir_ && (wrote_account_ || !known)) db_.exec("UPDATE wsp.change_count SET n = n + 1");
    leave_writes_uncounted();
}

void Database::leave_writes_uncounted() {
    counted_total_ = sqlite3_total_changes64(db_.getHandle());
    wrote_shared_ = wrote_account_ = false;
}

ChangeCounts Database::change_counts() {
    try {
        if (in_command()) count_writes();
        ChangeCounts c;
        SQLite::Statement& shared = statement("SELECT n FROM main.change_count");
        if (shared.executeStep()) c.shared = shared.getColumn(0).getInt64();
        shared.reset();
        if (!account_dir_) return c;
        SQLite::Statement& account = statement("SELECT n FROM wsp.change_count");
        if (account.executeStep()) c.account = account.getColumn(0).getInt64();
        account.reset();
        return c;
    } catch (const SQLite::Exception& e) {
        fail(e);
    }
}

void Database::fail(const SQLite::Exception& e) const {
    const std::string shared = (installation_dir_ / kSharedFile).string();
    const std::string files = account_dir_ ? shared + "或" + (*account_dir_ / kAccountFile).string() : shared;
    const bool busy = (e.getErrorCode() & 0xff) == SQLITE_BUSY || (e.getErrorCode() & 0xff) == SQLITE_LOCKED;
    fail(e, files, busy ? busy_file() : files);
}

void Database::fail(const SQLite::Exception& e, const std::string& file, const std::string& busy_file) {
    const std::string detail = std::string(": ") + e.what();
    switch (e.getErrorCode() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: throw DatabaseBusy("数据文件" + busy_file + "正被另一个程序使用，请稍后再试。");
        case SQLITE_FULL: throw DatabaseError("磁盘已满，不能写入数据文件" + file + detail);
        case SQLITE_READONLY:
        case SQLITE_PERM: throw DatabaseError("数据文件" + file + "是只读的，不能写入" + detail);
        case SQLITE_IOERR: throw DatabaseError("读写数据文件" + file + "时出错" + detail);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: throw DatabaseError("数据文件" + file + "已损坏" + detail);
        case SQLITE_CANTOPEN: throw DatabaseError("不能打开数据文件" + file + detail);
        default: throw DatabaseError("数据文件" + file + "出错" + detail);
    }
}

// The file whose write lock another program holds: each file is tried for the lock without
// waiting; the shared file is named when neither is held any more.
std::string Database::busy_file() const {
    std::vector<fs::path> files;
    if (account_dir_) files.push_back(*account_dir_ / kAccountFile);
    files.push_back(installation_dir_ / kSharedFile);
    for (const fs::path& f : files) {
        try {
            SQLite::Database probe(f.string(), SQLite::OPEN_READWRITE);
            probe.exec("BEGIN IMMEDIATE");
            probe.exec("ROLLBACK");
        } catch (const SQLite::Exception&) {
            return f.string();
        }
    }
    return files.back().string();
}

SQLite::Statement& Database::statement(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(db_, sql)).first;
    SQLite::Statement& st = *it->second;
    st.tryReset();  // reset() would raise again the error of a step that failed before
    st.clearBindings();
    return st;
}

void Database::bind(SQLite::Statement& st, int index, const Cell& value) {
    if (auto s = std::get_if<std::string>(&value)) st.bind(index, *s);
    else if (auto d = std::get_if<double>(&value)) st.bind(index, *d);
    else st.bind(index, static_cast<std::int64_t>(std::get<std::int64_t>(value)));
}

Cell Database::column(const SQLite::Column& c, FieldType type) {
    switch (type) {
        case FieldType::Text:
        case FieldType::Date: return c.isNull() ? std::string() : c.getString();
        case FieldType::Float: return c.getDouble();
        default: return static_cast<std::int64_t>(c.getInt64());
    }
}

std::string Database::membership(const TableDef& t, const OrderDef& o, const Condition& where) const {
    std::string s;
    auto add = [&s](const std::string& c) {
        if (c.empty()) return;
        s += s.empty() ? " WHERE (" : " AND (";
        s += c + ")";
    };
    add(t.always_where);
    add(o.where);
    add(where.sql);
    return s + " ORDER BY " + o.order_by;
}

std::vector<Record> Database::select(const TableDef& t, std::string_view order, const Condition& where) {
    std::vector<Record> rows;
    each(t, order, where, [&rows](const Record& r) { rows.push_back(r); });
    return rows;
}

void Database::each(const TableDef& t, std::string_view order, const Condition& where,
                    const std::function<void(const Record&)>& row) {
    SQLite::Statement& st = statement("SELECT rowid, " + t.column_list() + " FROM " + sql_name(t.name) +
                                      membership(t, t.order(order), where));
    for (size_t i = 0; i < where.values.size(); ++i) bind(st, static_cast<int>(i + 1), where.values[i]);
    Record r(t);
    while (st.executeStep()) {
        r.set_row_id(st.getColumn(0).getInt64());
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const SQLite::Column c = st.getColumn(static_cast<int>(i + 1));
            auto* text = std::get_if<std::string>(&r.stored_cell(i));
            if (text && !c.isNull()) text->assign(static_cast<const char*>(c.getBlob()), static_cast<size_t>(c.size()));
            else r.set_stored_cell(i, column(c, t.fields[i].type));  // the text buffers are kept from row to row
        }
        row(r);
    }
}

// An order with rows that come last is read as two walks of its keys' index, the other rows
// and then those, where one statement would sort every row by the condition first.
std::vector<std::string> Database::id_queries(const TableDef& t, std::string_view order, const Condition& where) const {
    const OrderDef& o = t.order(order);
    const std::string select = "SELECT rowid FROM " + sql_name(t.name);
    if (o.last.empty()) return {select + membership(t, o, where)};
    std::vector<std::string> queries;
    for (const char* group : {"NOT ", ""}) {
        OrderDef part = o;
        part.where = (o.where.empty() ? "" : "(" + o.where + ") AND ") + group + "(" + o.last + ")";
        part.order_by = o.key_order();
        queries.push_back(select + membership(t, part, where));
    }
    return queries;
}

std::vector<std::int64_t> Database::select_ids(const TableDef& t, std::string_view order, const Condition& where) {
    std::vector<std::int64_t> ids;
    for (const std::string& sql : id_queries(t, order, where)) {
        SQLite::Statement& st = statement(sql);
        for (size_t i = 0; i < where.values.size(); ++i) bind(st, static_cast<int>(i + 1), where.values[i]);
        while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
        st.reset();
    }
    return ids;
}

std::optional<Record> Database::read(const TableDef& t, std::int64_t row_id) {
    SQLite::Statement& st = statement("SELECT " + t.column_list() + " FROM " + sql_name(t.name) + " WHERE rowid = ?");
    st.bind(1, static_cast<std::int64_t>(row_id));
    if (!st.executeStep()) return std::nullopt;
    Record r(t);
    r.set_row_id(row_id);
    for (size_t i = 0; i < t.fields.size(); ++i)
        r.set_stored_cell(i, column(st.getColumn(static_cast<int>(i)), t.fields[i].type));
    st.reset();
    return r;
}

int Database::count(const TableDef& t, const Condition& where) {
    std::string sql = "SELECT count(*) FROM " + sql_name(t.name);
    std::string cond = t.always_where;
    if (!where.sql.empty()) cond += (cond.empty() ? "(" : " AND (") + where.sql + ")";
    if (!cond.empty()) sql += " WHERE " + cond;
    SQLite::Statement& st = statement(sql);
    for (size_t i = 0; i < where.values.size(); ++i) bind(st, static_cast<int>(i + 1), where.values[i]);
    st.executeStep();
    int n = st.getColumn(0).getInt();
    st.reset();
    return n;
}

// A table's INSERT and UPDATE by row id, with every field bound by position. Where some
// fields are in no index, `unkeyed` writes only those, on condition that the indexed fields
// still hold the values given: a walk that changes values but no keys rewrites the row
// without touching the indexes.
struct Database::Writes {
    SQLite::Statement insert;
    SQLite::Statement update;
    std::optional<SQLite::Statement> unkeyed;
    std::vector<size_t> unkeyed_fields, keyed_fields;
};

namespace {

// A cell bound to a statement that is run before the record goes away.
void bind_in_place(SQLite::Statement& st, int index, const Cell& value) {
    if (auto s = std::get_if<std::string>(&value)) st.bindNoCopy(index, *s);
    else if (auto d = std::get_if<double>(&value)) st.bind(index, *d);
    else st.bind(index, static_cast<std::int64_t>(std::get<std::int64_t>(value)));
}

// Which fields of a table some index holds, as the database reports its indexes; every
// field when an index is over an expression or only over some rows.
std::vector<bool> indexed_fields(SQLite::Database& db, const TableDef& t) {
    std::vector<bool> indexed(t.fields.size(), false);
    SQLite::Statement q(db,
                        "SELECT x.name, x.cid, l.partial FROM pragma_index_list(?1, ?2) AS l, "
                        "pragma_index_xinfo(l.name, ?2) AS x WHERE x.key");
    q.bind(1, t.name);
    q.bind(2, t.alias == Alias::Wsp ? "wsp" : "main");
    while (q.executeStep()) {
        const int field = q.getColumn(0).isNull() ? -1 : t.field_index(q.getColumn(0).getString());
        if (q.getColumn(1).getInt() == -2 || q.getColumn(2).getInt() != 0 || field < 0)
            return std::vector<bool>(t.fields.size(), true);
        indexed[static_cast<size_t>(field)] = true;
    }
    return indexed;
}

}  // namespace

Database::Writes& Database::writes(const TableDef& t) {
    auto it = writes_.find(&t);
    if (it != writes_.end()) return *it->second;
    const std::string table = sql_name(t.name);
    std::string marks, sets;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        marks += i ? ", ?" : "?";
        sets += (i ? ", " : "") + sql_name(t.fields[i].name) + " = ?";
    }
    auto w = std::unique_ptr<Writes>(
        new Writes{SQLite::Statement(db_, "INSERT INTO " + table + " (" + t.column_list() + ") VALUES (" + marks + ")"),
                   SQLite::Statement(db_, "UPDATE " + table + " SET " + sets + " WHERE rowid = ?"),
                   std::nullopt,
                   {},
                   {}});
    const std::vector<bool> indexed = indexed_fields(db_, t);
    for (size_t i = 0; i < t.fields.size(); ++i) (indexed[i] ? w->keyed_fields : w->unkeyed_fields).push_back(i);
    if (!w->keyed_fields.empty() && !w->unkeyed_fields.empty()) {
        std::string unkeyed = "UPDATE " + table + " SET ";
        for (size_t k = 0; k < w->unkeyed_fields.size(); ++k)
            unkeyed += (k ? ", " : "") + sql_name(t.fields[w->unkeyed_fields[k]].name) + " = ?";
        unkeyed += " WHERE rowid = ?";
        for (size_t i : w->keyed_fields) unkeyed += " AND " + sql_name(t.fields[i].name) + " IS ?";
        w->unkeyed.emplace(db_, unkeyed);
    }
    return *writes_.emplace(&t, std::move(w)).first->second;
}

Database::~Database() = default;

std::int64_t Database::insert(Record& r) {
    const TableDef& t = r.def();
    SQLite::Statement& st = writes(t).insert;
    st.tryReset();
    for (size_t i = 0; i < t.fields.size(); ++i) bind_in_place(st, static_cast<int>(i + 1), r.cell(i));
    st.exec();
    touch(t);
    r.set_row_id(db_.getLastInsertRowid());
    return r.row_id();
}

// Writes the fields no index holds, when the indexed ones keep their values; false when
// they do not (or the row is gone), and nothing was written.
bool Database::update_unkeyed(const TableDef& t, Writes& w, const Record& r) {
    if (!w.unkeyed) return false;
    SQLite::Statement& st = *w.unkeyed;
    st.tryReset();
    int k = 0;
    for (size_t i : w.unkeyed_fields) bind_in_place(st, ++k, r.cell(i));
    st.bind(++k, static_cast<std::int64_t>(r.row_id()));
    for (size_t i : w.keyed_fields) bind_in_place(st, ++k, r.cell(i));
    const bool written = st.exec() > 0;
    if (written) touch(t);
    return written;
}

void Database::update(const Record& r) {
    const TableDef& t = r.def();
    Writes& w = writes(t);
    if (update_unkeyed(t, w, r)) return;
    SQLite::Statement& st = w.update;
    st.tryReset();
    for (size_t i = 0; i < t.fields.size(); ++i) bind_in_place(st, static_cast<int>(i + 1), r.cell(i));
    st.bind(static_cast<int>(t.fields.size() + 1), static_cast<std::int64_t>(r.row_id()));
    st.exec();
    touch(t);
}

void Database::update_changed(const Record& r, const Record& before) { write_changes(r, before, false); }

void Database::update_if_unchanged(const Record& r, const Record& before) {
    if (write_changes(r, before, true) == 0) throw StaleRecord(kStaleRecord);
}

int Database::write_changes(const Record& r, const Record& before, bool only_if_unchanged) {
    const TableDef& t = r.def();
    std::vector<size_t> changed;
    std::string sets;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (r.cell(i) == before.cell(i)) continue;
        sets += (changed.empty() ? "" : ", ") + sql_name(t.fields[i].name) + " = ?";
        changed.push_back(i);
    }
    if (changed.empty()) return -1;
    std::string sql = "UPDATE " + sql_name(t.name) + " SET " + sets + " WHERE rowid = ?";
    if (only_if_unchanged)
        for (const FieldDef& f : t.fields) sql += " AND " + sql_name(f.name) + " IS ?";
    SQLite::Statement& st = statement(sql);
    int k = 0;
    for (size_t i : changed) bind(st, ++k, r.cell(i));
    st.bind(++k, static_cast<std::int64_t>(r.row_id()));
    if (only_if_unchanged)
        for (size_t i = 0; i < t.fields.size(); ++i) bind(st, ++k, before.cell(i));
    int written = st.exec();
    touch(t);
    return written;
}

void Database::remove(const TableDef& t, std::int64_t row_id) {
    SQLite::Statement& st = statement("DELETE FROM " + sql_name(t.name) + " WHERE rowid = ?");
    st.bind(1, static_cast<std::int64_t>(row_id));
    st.exec();
    touch(t);
}

void Database::empty(const TableDef& t) {
    db_.exec("DELETE FROM " + sql_name(t.name));
    touch(t);
}

}  // namespace durafin::tables
