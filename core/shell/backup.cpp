#include "core/shell/backup.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

#include "core/shell/session.h"
#include "core/tables/database.h"
#include "core/tables/installation.h"

namespace durafin::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporary = ".tmp";
// A new backup set is built here, beside its folder, and an interrupted one is found again.
constexpr const char* kNewSet = ".durafin-new";
// A restore stages the copies here, inside the installation, before they replace the live tables.
constexpr const char* kRestoreStage = ".durafin-restore";
// Copies are private to their owner, as the installation's own files are.
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kPrivateFolder = fs::perms::owner_all;

// Tables and their columns in order: what a copy must hold to be one of ours.
using Schema = std::map<std::string, std::vector<std::string>>;

bool is_database_file(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.starts_with(tables::kAccountFile) || name.ends_with(kTemporary);
}

fs::path normal(const fs::path& p) {
    fs::path n = fs::weakly_canonical(fs::absolute(p));
    return n.has_filename() ? n : n.parent_path();
}

bool within(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

void check_request(const CopyRequest& r, Prompter& prompter) {
    if (r.shared && r.account != tables::kOwnerAccount) stop_with(prompter, kSharedForOwnerOnly);
    const fs::path folder = normal(r.folder), installation = normal(r.installation_dir);
    // A folder holding the installation would be swapped away with the old backup set.
    if (within(installation, folder)) stop_with(prompter, kBackupIsInstallation);
    if (fs::exists(folder) && !fs::is_directory(folder)) stop_with(prompter, kBackupNotFolder + folder.string());
    if (std::string problem = tables::subdir_problem(r.subdir); !problem.empty())
        throw tables::DatabaseError(kBadSubdir + r.subdir + " (" + problem + ")");
}

bool intact(SQLite::Database& db) {
    SQLite::Statement q(db, "PRAGMA integrity_check");
    return q.executeStep() && q.getColumn(0).getString() == "ok";
}

void make_private_folder(const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, kPrivateFolder);
}

// The online backup of database `from` (which may be open in another program) into `to`,
// checked, as one file without a journal beside it.
void copy_database(const fs::path& from, const fs::path& to) {
    try {
        SQLite::Database src(from.string(), SQLite::OPEN_READONLY);
        src.setBusyTimeout(tables::kBusyTimeoutMs);
        SQLite::Database dst(to.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Backup(dst, src).executeStep();
        dst.exec("PRAGMA journal_mode = DELETE");
        if (!intact(dst)) throw tables::DatabaseError("备份文件检查未通过: " + to.string());
    } catch (const SQLite::Exception& e) {
        throw tables::DatabaseError("备份数据文件" + from.string() + "时出错: " + e.what());
    }
    fs::permissions(to, kPrivate);
}

// The plain files of a folder other than the account database, each copied to a temporary
// file and renamed over its old copy.
void copy_plain_files(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file() || is_database_file(e.path())) continue;
        const fs::path target = to / e.path().filename();
        const fs::path tmp = target.parent_path() / (target.filename().string() + kTemporary);
        fs::copy_file(e.path(), tmp, fs::copy_options::overwrite_existing);
        fs::permissions(tmp, kPrivate);
        fs::rename(tmp, target);
    }
}

// The staged plain files take the place of the live ones, each by a rename.
void move_plain_files(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(from))
        if (e.is_regular_file() && !is_database_file(e.path())) fs::rename(e.path(), to / e.path().filename());
}

// What the old set holds besides the parts this backup writes again goes into the new set.
void carry_over(const fs::path& old_set, const fs::path& new_set, const CopyRequest& r) {
    for (const fs::directory_entry& e : fs::directory_iterator(old_set)) {
        const fs::path name = e.path().filename();
        if ((r.shared && name == tables::kSharedFile) || (r.account_files && name == r.subdir)) continue;
        fs::copy(e.path(), new_set / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

// Puts the new set in the folder's place in one step: a first set by a rename, a later one
// by exchanging the two folders, so that the folder always holds one whole set.
void switch_to(const fs::path& new_set, const fs::path& folder) {
    if (!fs::exists(folder)) return fs::rename(new_set, folder);
    if (renameat2(AT_FDCWD, new_set.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
        throw fs::filesystem_error("rename", new_set, folder, std::error_code(errno, std::generic_category()));
    fs::remove_all(new_set);  // now the previous set
}

Schema schema_of(SQLite::Database& db, const std::string& schema) {
    Schema out;
    SQLite::Statement t(db, "SELECT name FROM " + schema +
                                ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (t.executeStep()) {
        const std::string table = t.getColumn(0).getString();
        SQLite::Statement c(db, "SELECT name FROM pragma_table_info(?, ?)");
        c.bind(1, table);
        c.bind(2, schema);
        while (c.executeStep()) out[table].push_back(c.getColumn(0).getString());
    }
    return out;
}

std::vector<std::string> table_names(const Schema& s) {
    std::vector<std::string> out;
    for (const auto& entry : s) out.push_back(entry.first);
    return out;
}

// The tables later versions of the schema added (the change counter and the record of the
// last valuation in the fourth; the record of the fund's valuation and the booked broker rows
// in the fifth; the dividend tables and the accounts' values in the sixth), which an older copy lacks until it is
// migrated.
bool added_by_migration(const std::string& name) {
    return name == "change_count" || name == "valued_at" || name == "fund_valued_at" || name == "broker_rows" ||
           name == "type_options" || name == "dividend_credits" || name == "dividend_tax" ||
           name == "dividend_tax_matched" || name == "dividend_lots" || name == "account_values";
}

std::vector<std::string> without_added_tables(std::vector<std::string> names) {
    std::erase_if(names, added_by_migration);
    return names;
}

std::vector<std::string> live_table_names(const fs::path& live) {
    SQLite::Database db(live.string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(tables::kBusyTimeoutMs);
    return table_names(schema_of(db, "main"));
}

// Why a copy may not be restored, or "" when it may: it must be a regular file (a pipe or
// a device would hang the read), an intact database of one of our versions holding the
// tables the live file holds (their columns are compared once the copy is migrated).
std::string copy_problem(const fs::path& copy, const fs::path& live) {
    if (!fs::is_regular_file(copy)) return kForeignCopy;
    try {
        SQLite::Database db(copy.string(), SQLite::OPEN_READONLY);
        if (!intact(db)) return kDamagedCopy;
        const Schema s = schema_of(db, "main");
        if (without_added_tables(table_names(s)) != without_added_tables(live_table_names(live))) return kForeignCopy;
        SQLite::Statement v(db, "SELECT version FROM schema_version");
        if (!v.executeStep()) return kForeignCopy;
        const int version = v.getColumn(0).getInt();
        if (version > tables::kSchemaVersion) return kNewerCopy;
        return version < 1 ? kForeignCopy : "";
    } catch (const SQLite::Exception&) {
        return kDamagedCopy;
    }
}

void check_copy(const fs::path& copy, const fs::path& live, Prompter& prompter) {
    if (std::string problem = copy_problem(copy, live); !problem.empty()) stop_with(prompter, problem + copy.string());
}

// The copies to restore, staged inside the installation and brought to this version, must
// hold exactly the live tables and columns; anything else is not one of our copies.
void check_staged_schema(SQLite::Database& db, const std::string& live, const std::string& staged, const fs::path& copy,
                         Prompter& prompter) {
    if (schema_of(db, live) != schema_of(db, staged)) stop_with(prompter, kForeignCopy + copy.string());
}

// The live change counters are kept and raised, never taken back to a copy's, so that every
// program sees the restore as a change.
void replace_tables(SQLite::Database& db, const std::string& live, const std::string& staged) {
    db.exec("UPDATE " + live + ".change_count SET n = n + 1");
    for (const auto& [table, columns] : schema_of(db, live)) {
        if (table == "change_count") continue;
        std::string list;
        for (const std::string& c : columns) list += (list.empty() ? "\"" : ", \"") + c + "\"";
        db.exec("DELETE FROM " + live + ".\"" + table + "\"");
        db.exec("INSERT INTO " + live + ".\"" + table + "\" (" + list + ") SELECT " + list + " FROM " + staged + ".\"" +
                table + "\"");
    }
}

void attach(SQLite::Database& db, const fs::path& file, const char* name) {
    SQLite::Statement a(db, std::string("ATTACH DATABASE ? AS ") + name);
    a.bind(1, file.string());
    a.exec();
}

// Leaves write-ahead logging so that one commit over both files is atomic as a whole (the
// rollback journals are tied by a super-journal); refused while another program has the file open.
void use_rollback_journal(SQLite::Database& db, const std::string& schema, const fs::path& file) {
    const std::string mode = db.execAndGet("PRAGMA " + schema + ".journal_mode = DELETE").getString();
    if (mode != "delete") throw tables::DatabaseError(kLiveInUse + file.string());
}

struct RestorePaths {
    fs::path stage, live_shared, live_account, shared_copy, account_copy;
};

// Copies the chosen sets into the stage and migrates them to this version the way a login does.
void stage_copies(const CopyRequest& r, const RestorePaths& p) {
    fs::remove_all(p.stage);
    make_private_folder(p.stage / r.subdir);
    copy_database(r.shared ? p.shared_copy : p.live_shared, p.stage / tables::kSharedFile);
    if (r.account_files) {
        copy_database(p.account_copy, p.stage / r.subdir / tables::kAccountFile);
        copy_plain_files(p.account_copy.parent_path(), p.stage / r.subdir);
    }
    auto staged = tables::Database::open(p.stage);
    if (r.account_files) staged->attach_account(p.stage / r.subdir);
}

// The live tables take the staged rows in one transaction over both files.
void replace_live(const CopyRequest& r, const RestorePaths& p, Prompter& prompter) {
    try {
        SQLite::Database db(p.live_shared.string(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(tables::kBusyTimeoutMs);
        attach(db, p.stage / tables::kSharedFile, "staged_curr");
        if (r.shared) check_staged_schema(db, "main", "staged_curr", p.shared_copy, prompter);
        if (r.account_files) {
            attach(db, p.live_account, "wsp");
            attach(db, p.stage / r.subdir / tables::kAccountFile, "staged_wsp");
            check_staged_schema(db, "wsp", "staged_wsp", p.account_copy, prompter);
            use_rollback_journal(db, "wsp", p.live_account);
        }
        if (r.shared) use_rollback_journal(db, "main", p.live_shared);
        db.exec("BEGIN IMMEDIATE");
        if (r.shared) replace_tables(db, "main", "staged_curr");
        if (r.account_files) replace_tables(db, "wsp", "staged_wsp");
        db.exec("COMMIT");
        // Back to write-ahead logging; should this fail, the next login turns it on again.
        try {
            db.exec("PRAGMA main.journal_mode = WAL");
            if (r.account_files) db.exec("PRAGMA wsp.journal_mode = WAL");
        } catch (const SQLite::Exception&) {
        }
    } catch (const SQLite::Exception& e) {
        throw tables::DatabaseError("恢复数据文件时出错: " + std::string(e.what()));
    }
}

// Filesystem errors reach the user in Chinese, naming the file.
template <typename F>
void with_file_errors(F&& f) {
    try {
        f();
    } catch (const fs::filesystem_error& e) {
        throw tables::DatabaseError("文件操作失败: " + e.path1().string() + " (" + std::strerror(e.code().value()) +
                                    ")");
    }
}

}  // namespace

std::string restore_question(const std::string& account) { return "这将覆盖硬盘中" + account + "的文件，继续吗?"; }

void back_up(const CopyRequest& r, Prompter& prompter) {
    check_request(r, prompter);
    with_file_errors([&] {
        const fs::path folder = normal(r.folder);
        const fs::path new_set = folder.parent_path() / ("." + folder.filename().string() + kNewSet);
        fs::create_directories(folder.parent_path());
        fs::remove_all(new_set);  // what an interrupted backup left
        try {
            make_private_folder(new_set);
            if (fs::is_directory(folder)) carry_over(folder, new_set, r);
            if (r.shared) copy_database(r.installation_dir / tables::kSharedFile, new_set / tables::kSharedFile);
            if (r.account_files) {
                const fs::path data = r.installation_dir / r.subdir, copy = new_set / r.subdir;
                make_private_folder(copy);
                copy_database(data / tables::kAccountFile, copy / tables::kAccountFile);
                copy_plain_files(data, copy);
            }
        } catch (...) {
            std::error_code ec;
            fs::remove_all(new_set, ec);  // a copy that failed half way leaves nothing beside the set
            throw;
        }
        switch_to(new_set, folder);
    });
    prompter.inform(kCopyDone);
}

void restore(const CopyRequest& r, Prompter& prompter) {
    check_request(r, prompter);
    const std::string question = restore_question(r.account);
    if (!prompter.ask_default_no(question)) throw Stopped(question);
    const RestorePaths p{r.installation_dir / kRestoreStage, r.installation_dir / tables::kSharedFile,
                         r.installation_dir / r.subdir / tables::kAccountFile, r.folder / tables::kSharedFile,
                         r.folder / r.subdir / tables::kAccountFile};
    if (!fs::is_directory(r.folder) || (r.shared && !fs::exists(p.shared_copy))) stop_with(prompter, kNoSharedCopy);
    if (r.account_files && !fs::exists(p.account_copy)) stop_with(prompter, kNoAccountCopy);
    if (r.shared) check_copy(p.shared_copy, p.live_shared, prompter);
    if (r.account_files) check_copy(p.account_copy, p.live_account, prompter);
    with_file_errors([&] {
        try {
            stage_copies(r, p);
            replace_live(r, p, prompter);
        } catch (...) {
            std::error_code ec;
            fs::remove_all(p.stage, ec);
            throw;
        }
        if (r.account_files) move_plain_files(p.stage / r.subdir, r.installation_dir / r.subdir);
        // The books are restored; a stage that cannot be removed now goes at the next restore.
        std::error_code ec;
        fs::remove_all(p.stage, ec);
    });
    prompter.inform(kCopyDone);
}

}  // namespace durafin::shell
