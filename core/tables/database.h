// The database of an installation: the shared tables (alias curr) in the installation
// directory, with the account's tables (alias wsp) attached once an account is chosen.
// Each command runs in one transaction; rows are read and written as catalogue records.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables/catalogue.h"
#include "core/tables/record.h"

namespace durafin::tables {

// The file holding an alias's tables inside its directory.
inline constexpr const char* kSharedFile = "durafin.db";
inline constexpr const char* kAccountFile = "account.db";

// Raised for a database that cannot be opened or has the wrong shape, and for an engine
// failure (disk full, read-only, I/O error, damaged file); the message is Chinese text for
// the user naming the file, with the engine's English detail after it.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another program kept the file locked for longer than the busy timeout; nothing of the
// command was written.
class DatabaseBusy : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A row read earlier was changed by another command before the edit of it was written;
// nothing of the edit was written.
class StaleRecord : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

inline constexpr const char* kStaleRecord = "此记录已被其他操作修改，请刷新后重做。";

// How long a command waits for another program's write to end before it gives up.
inline constexpr int kBusyTimeoutMs = 5000;

// How many commands wrote to each file: the change counters kept in the files themselves,
// each raised by a command that wrote to its file, in the command's own transaction, so
// that another program sees them with the writes.
struct ChangeCounts {
    std::int64_t shared = 0;
    std::int64_t account = 0;
    bool operator==(const ChangeCounts&) const = default;
};

// A condition on rows: SQL over the table's fields with its values bound by position.
struct Condition {
    std::string sql;
    std::vector<Cell> values;
    bool empty() const { return sql.empty(); }
};

class Database {
public:
    // Opens the installation's shared tables; with `create`, makes the file and its tables.
    static std::unique_ptr<Database> open(const std::filesystem::path& installation_dir, bool create = false);
    ~Database();

    // Points alias wsp at an account's data directory (closing the previous one).
    void attach_account(const std::filesystem::path& data_dir, bool create = false);
    void detach_account();
    bool has_account() const { return account_dir_.has_value(); }
    const std::filesystem::path& installation_dir() const { return installation_dir_; }
    const std::filesystem::path& account_dir() const;

    // Runs `body` as one command in one transaction, which takes the write lock at once
    // (waiting up to the busy timeout for another program's command to end). A documented
    // stop (durafin::Stopped) keeps what the command saved before it and is passed on; any
    // other exception rolls everything back and is passed on, an engine failure as a
    // DatabaseError (DatabaseBusy when the lock could not be had). Commands called from
    // inside a command join it.
    void command(const std::function<void()>& body);
    void set_busy_timeout(int ms) { db_.setBusyTimeout(ms); }
    bool in_command() const { return depth_ > 0; }

    // Rows of a table in one of its named orders ("" = default order), optionally narrowed.
    std::vector<Record> select(const TableDef& t, std::string_view order = "", const Condition& where = {});
    // The same rows handed one at a time, in one record that each row overwrites, for walks
    // that need not hold every row.
    void each(const TableDef& t, std::string_view order, const Condition& where,
              const std::function<void(const Record&)>& row);
    std::vector<std::int64_t> select_ids(const TableDef& t, std::string_view order = "", const Condition& where = {});
    // The statements select_ids runs, in turn.
    std::vector<std::string> id_queries(const TableDef& t, std::string_view order, const Condition& where) const;
    std::optional<Record> read(const TableDef& t, std::int64_t row_id);
    int count(const TableDef& t, const Condition& where = {});

    std::int64_t insert(Record& r);  // sets and returns the new row id
    void update(const Record& r);    // by row id
    // Writes only the fields whose cells differ from `before`, the same row as it was read,
    // so that the indexes over fields that kept their values are left alone.
    void update_changed(const Record& r, const Record& before);
    // An edit of a row read earlier: writes the fields whose cells differ from `before`,
    // only if the stored row still holds every value of `before`; otherwise writes nothing
    // and throws StaleRecord.
    void update_if_unchanged(const Record& r, const Record& before);
    void remove(const TableDef& t, std::int64_t row_id);
    void empty(const TableDef& t);

    // Counts the writes to a table through this database (and every account switch), so
    // that caches over a table know when to read it again.
    std::uint64_t changes(const TableDef& t) const;
    // Counts writes made through a statement of the caller's own over sql().
    void wrote(const TableDef& t) { touch(t); }

    // The change counters of the two files (the account's 0 without an account). Inside a
    // command the writes it made so far are counted first.
    ChangeCounts change_counts();
    // The writes made so far in this command raise no counter: they are derived from what
    // the counters already cover (the recalculation's values).
    void leave_writes_uncounted();

    // A prepared statement, kept for reuse; reset and cleared before it is handed out.
    SQLite::Statement& statement(const std::string& sql);
    SQLite::Database& sql() { return db_; }

    static void bind(SQLite::Statement& st, int index, const Cell& value);
    static Cell column(const SQLite::Column& c, FieldType type);

private:
    Database(const std::filesystem::path& file, const std::filesystem::path& dir);
    void ensure_schema(Alias alias, const std::string& schema, bool create);
    void migrate(Alias alias, const std::string& schema, const std::string& file);
    int schema_version(const std::string& schema, const std::string& file);
    void use_wal(const std::string& schema);
    // The engine's failure as the user's message naming the file it concerns (`busy_file`
    // for a lock another program holds).
    [[noreturn]] void fail(const SQLite::Exception& e) const;
    [[noreturn]] static void fail(const SQLite::Exception& e, const std::string& file, const std::string& busy_file);
    std::string busy_file() const;
    // Writes the changed fields (optionally only over a row that still equals `before`);
    // gives the number of rows written, -1 when no field changed.
    int write_changes(const Record& r, const Record& before, bool only_if_unchanged);
    std::string membership(const TableDef& t, const OrderDef& o, const Condition& where) const;
    // The statements that write a table's rows, prepared once for the table and kept.
    struct Writes;
    Writes& writes(const TableDef& t);
    bool update_unkeyed(const TableDef& t, Writes& w, const Record& r);

    // Raises the counter of each file written since the writes were last counted.
    void count_writes();
    static void note_write(void* self, int op, const char* schema, const char* table, long long row_id);

    SQLite::Database db_;
    std::filesystem::path installation_dir_;
    std::optional<std::filesystem::path> account_dir_;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    std::unordered_map<const TableDef*, std::unique_ptr<Writes>> writes_;
    int depth_ = 0;
    std::unordered_map<const TableDef*, std::uint64_t> changes_;
    std::uint64_t account_switches_ = 0;
    // The engine's count of changed rows when the writes were last counted, and which files
    // the rows written since belong to.
    std::int64_t counted_total_ = 0;
    bool wrote_shared_ = false, wrote_account_ = false;
    void touch(const TableDef& t) {
        ++changes_[&t];
        (t.alias == Alias::Wsp ? wrote_account_ : wrote_shared_) = true;
    }
};

// The schema version this program writes; older files are migrated when opened.
inline constexpr int kSchemaVersion = 6;

}  // namespace durafin::tables
