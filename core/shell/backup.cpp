#include "core/shell/backup.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <system_error>
#include <vector>

#include "core/shell/session.h"
#include "core/tables/database.h"
#include "core/tables/installation.h"

namespace durafin::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporary = ".tmp";
// Copies are private to their owner, as the installation's own files are.
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;

bool is_database_file(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.starts_with(tables::kAccountFile) || name.ends_with(kTemporary);
}

void check_request(const CopyRequest& r, Prompter& prompter) {
    if (r.shared && r.account != tables::kOwnerAccount) stop_with(prompter, kSharedForOwnerOnly);
    std::error_code ec;
    if (fs::weakly_canonical(r.folder, ec) == fs::weakly_canonical(r.installation_dir, ec))
        stop_with(prompter, kBackupIsInstallation);
    if (std::string problem = tables::subdir_problem(r.subdir); !problem.empty())
        throw tables::DatabaseError(kBadSubdir + r.subdir + " (" + problem + ")");
}

fs::path temporary_beside(const fs::path& target) { return target.parent_path() / (target.filename().string() + kTemporary); }

bool intact(SQLite::Database& db) {
    SQLite::Statement q(db, "PRAGMA integrity_check");
    return q.executeStep() && q.getColumn(0).getString() == "ok";
}

// The online backup of database `from` into a checked temporary file renamed over `to`.
void copy_database(const fs::path& from, const fs::path& to) {
    const fs::path tmp = temporary_beside(to);
    fs::remove(tmp);
    try {
        {
            SQLite::Database src(from.string(), SQLite::OPEN_READONLY);
            src.setBusyTimeout(tables::kBusyTimeoutMs);
            SQLite::Database dst(tmp.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup(dst, src).executeStep();
            dst.exec("PRAGMA journal_mode = DELETE");  // one file, no journal beside it
            if (!intact(dst)) throw tables::DatabaseError("备份文件检查未通过: " + to.string());
        }
        fs::permissions(tmp, kPrivate);
        fs::rename(tmp, to);
    } catch (const SQLite::Exception& e) {
        fs::remove(tmp);
        throw tables::DatabaseError("备份数据文件" + from.string() + "时出错: " + e.what());
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
}

// The plain files of a folder other than the account database, each copied to a temporary
// file and renamed over its old copy.
void copy_plain_files(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file() || is_database_file(e.path())) continue;
        const fs::path target = to / e.path().filename();
        const fs::path tmp = temporary_beside(target);
        fs::copy_file(e.path(), tmp, fs::copy_options::overwrite_existing);
        fs::permissions(tmp, kPrivate);
        fs::rename(tmp, target);
    }
}

// Whether a copy may be restored: it must be intact, not made by a newer
// Durafin, and hold the table that shows what it is.
bool restorable(const fs::path& copy, const char* table) {
    try {
        SQLite::Database db(copy.string(), SQLite::OPEN_READONLY);
        if (!intact(db)) return false;
        SQLite::Statement v(db, "SELECT version FROM schema_version");
        if (!v.executeStep()) return false;
        const int version = v.getColumn(0).getInt();
        if (version < 1 || version > tables::kSchemaVersion) return false;
        SQLite::Statement t(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        t.bind(1, table);
        return t.executeStep() && t.getColumn(0).getInt() == 1;
    } catch (const SQLite::Exception&) {
        return false;
    }
}

// Replaces the live database by the copy through the online backup: the copy's pages are
// written in one transaction of the live file, which stays as it was until it commits.
void replace_database(const fs::path& copy, const fs::path& live) {
    try {
        fs::create_directories(live.parent_path());
        SQLite::Database src(copy.string(), SQLite::OPEN_READONLY);
        SQLite::Database dst(live.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        dst.setBusyTimeout(tables::kBusyTimeoutMs);
        dst.exec("PRAGMA journal_mode = DELETE");  // a copy may differ in page size from a WAL file
        SQLite::Backup(dst, src).executeStep();
        dst.exec("PRAGMA journal_mode = WAL");
    } catch (const SQLite::Exception& e) {
        throw tables::DatabaseError("恢复数据文件" + live.string() + "时出错: " + e.what());
    }
}

}  // namespace

std::string restore_question(const std::string& account) { return "这将覆盖硬盘中" + account + "的文件，继续吗?"; }

void back_up(const CopyRequest& r, Prompter& prompter) {
    check_request(r, prompter);
    fs::create_directories(r.folder);
    if (r.shared) copy_database(r.installation_dir / tables::kSharedFile, r.folder / tables::kSharedFile);
    if (r.account_files) {
        const fs::path data = r.installation_dir / r.subdir, copy = r.folder / r.subdir;
        fs::create_directories(copy);
        copy_database(data / tables::kAccountFile, copy / tables::kAccountFile);
        copy_plain_files(data, copy);
    }
    prompter.inform(kCopyDone);
}

void restore(const CopyRequest& r, Prompter& prompter) {
    check_request(r, prompter);
    const std::string question = restore_question(r.account);
    if (!prompter.ask_default_no(question)) throw Stopped(question);
    const fs::path shared_copy = r.folder / tables::kSharedFile;
    const fs::path account_copy = r.folder / r.subdir / tables::kAccountFile;
    if (!fs::is_directory(r.folder) || (r.shared && !fs::exists(shared_copy))) stop_with(prompter, kNoSharedCopy);
    if (r.account_files && !fs::exists(account_copy)) stop_with(prompter, kNoAccountCopy);
    if (r.shared && !restorable(shared_copy, "z")) stop_with(prompter, kDamagedCopy + shared_copy.string());
    if (r.account_files && !restorable(account_copy, "tr2")) stop_with(prompter, kDamagedCopy + account_copy.string());
    if (r.shared) replace_database(shared_copy, r.installation_dir / tables::kSharedFile);
    if (r.account_files) {
        const fs::path data = r.installation_dir / r.subdir;
        replace_database(account_copy, data / tables::kAccountFile);
        copy_plain_files(r.folder / r.subdir, data);
    }
    prompter.inform(kCopyDone);
}

}  // namespace durafin::shell
