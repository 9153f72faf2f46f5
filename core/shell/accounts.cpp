// Accounts are added and deleted by real file operations, completed before the command
// reports. A new account's folder is built under a temporary name and renamed into place
// inside the transaction that writes its row, so a listed account always has its files;
// a deleted account's row goes before its files, so an interrupted delete leaves only
// files that no account lists. A new
// subdirectory name is never cut (a cut name would register a folder that does not exist),
// and a stored one is checked before it becomes a path.
#include "core/shell/accounts.h"

#include <array>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/common/text.h"
#include "core/shell/passwords.h"
#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"

namespace durafin::shell {

namespace fs = std::filesystem;
using tables::AccountRow;

namespace {

constexpr int kNameWidth = 8;
constexpr size_t kSubdirWidth = 8;
// The account's report folder, removed with its tables.
constexpr const char* kReportFolder = "report";
// A new account's folder is built under this suffix and renamed into place when complete;
// "." is not allowed in a subdirectory, so no account's folder has such a name.
constexpr const char* kBuildingSuffix = ".new";

bool is_reserved_subdir(const std::string& lower) {
    static const std::array<const char*, 6> names = {"user", "demo", "con", "prn", "aux", "nul"};
    for (const char* n : names)
        if (lower == n) return true;
    if (lower == tables::kTemplateSubdir) return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

std::vector<AccountRow> all_accounts(tables::Database& db) { return tables::load_rows<AccountRow>(db); }

// A table file of an account: the engine's database with its journals, and the dBASE and
// Paradox files an older installation kept there.
bool is_account_file(const fs::path& p) {
    const std::string name = p.filename().string();
    const std::string lower = to_lower_ascii(name);
    for (const char* f : {"account.db", "account.db-wal", "account.db-shm", "account.db-journal"})
        if (lower == f) return true;
    const std::string ext = to_lower_ascii(p.extension().string());
    return ext == ".dbf" || ext == ".db" || ext == ".px" || ext == ".mdx";
}

}  // namespace

std::string new_subdir_problem(std::string_view subdir) {
    if (subdir.empty() || subdir.size() > kSubdirWidth) return "须是1到8个字符";
    for (unsigned char c : subdir)
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return "只能含有字母、数字、_和-";
    if (is_reserved_subdir(to_lower_ascii(std::string(subdir)))) return "是保留的目录名";
    return "";
}

Accounts::Accounts(tables::Database& db, fs::path installation_dir, Prompter& prompter, std::string current)
    : db_(db), dir_(std::move(installation_dir)), prompter_(prompter), current_(std::move(current)) {}

void Accounts::require_owner() {
    if (current_ != tables::kOwnerAccount) stop_with(prompter_, kOwnerOnly);
}

void Accounts::add(const std::string& name, const std::string& subdir, const std::string& password) {
    require_owner();
    const std::string n = trim(name);
    if (n.empty()) stop_with(prompter_, kEmptyAccountName);
    if (gbk_width(n) > kNameWidth) stop_with(prompter_, kAccountNameTooLong);
    refuse_taken(n, "");
    if (!new_subdir_problem(subdir).empty()) stop_with(prompter_, kUnfitSubdir);
    const std::string stored = hash_password(password);
    // The list is read again under the write lock, so of two adds with one name or folder
    // only the first gets it; the folder appears under its name only when complete and
    // before the row is committed.
    db_.command([&] {
        refuse_taken(n, subdir);
        const fs::path folder = dir_ / subdir;
        const fs::path building = dir_ / (subdir + kBuildingSuffix);
        fs::remove_all(building);  // left by an add killed before it finished
        try {
            build_account_folder(building);
            claim_folder(building, folder);
        } catch (...) {
            std::error_code ec;
            fs::remove_all(building, ec);
            throw;
        }
        AccountRow row;
        row.user_name = n, row.user_password = stored, row.subdir = subdir;
        tables::save_row(db_, row);
    });
    prompter_.inform(kAccountAdded);
}

void Accounts::refuse_taken(const std::string& name, const std::string& subdir) {
    for (const AccountRow& a : all_accounts(db_)) {
        if (a.user_name == name) stop_with(prompter_, kAccountNameTaken);
        if (!subdir.empty() && to_lower_ascii(a.subdir) == to_lower_ascii(subdir)) stop_with(prompter_, kSubdirTaken);
    }
}

// A private folder holding a copy of every file of the template.
void Accounts::build_account_folder(const fs::path& building) {
    fs::create_directory(building);
    fs::permissions(building, fs::perms::owner_all);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / tables::kTemplateSubdir)) {
        if (!e.is_regular_file()) continue;
        const fs::path to = building / e.path().filename();
        fs::copy_file(e.path(), to);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Renames the complete folder into place. An empty folder of that name is replaced; one
// holding files (the user's, or what an interrupted delete left) is kept and reported.
void Accounts::claim_folder(const fs::path& building, const fs::path& folder) {
    if (fs::is_directory(folder) && !fs::is_empty(folder)) {
        fs::remove_all(building);
        stop_with(prompter_, kSubdirHoldsFiles + folder.string());
    }
    fs::rename(building, folder);
}

bool Accounts::remove(const std::string& name, const std::string& password) {
    require_owner();
    if (name == tables::kOwnerAccount || name == tables::kDemoAccount) stop_with(prompter_, kReservedAccount);
    const AccountRow found = account_named(name);
    if (!password_matches(found.user_password, password)) stop_with(prompter_, kNotTheAccountsPassword);
    if (std::string problem = tables::subdir_problem(found.subdir); !problem.empty())
        throw tables::DatabaseError(kBadSubdir + found.subdir + " (" + problem + ")");
    if (!prompter_.ask_default_no(std::string(kConfirmDeletePrefix) + name + kConfirmDeleteSuffix)) return false;

    // The row goes first: an interrupted delete leaves files nobody lists, never a listed
    // account without its data.
    db_.command([&] {
        const AccountRow now = account_named(name);
        if (now.row_id != found.row_id || now.subdir != found.subdir || now.user_password != found.user_password)
            stop_with(prompter_, kAccountNotFound);
        tables::delete_row(db_, now);
    });
    const fs::path folder = dir_ / found.subdir;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && is_account_file(e.path())) fs::remove(e.path());
        fs::remove_all(folder / kReportFolder);
        if (fs::is_empty(folder)) fs::remove(folder);
    }
    prompter_.inform(kAccountDeleted);
    return true;
}

AccountRow Accounts::account_named(const std::string& name) {
    for (const AccountRow& a : all_accounts(db_))
        if (a.user_name == name) return a;
    stop_with(prompter_, kAccountNotFound);
}

bool Accounts::change_password(const std::string& old_password, const std::string& new_password,
                               const std::string& again) {
    std::optional<AccountRow> me;
    for (const AccountRow& a : all_accounts(db_))
        if (a.user_name == current_) me = a;
    if (!me) throw tables::DatabaseError("帐户清单中没有" + current_);
    if (!password_matches(me->user_password, old_password)) stop_with(prompter_, kOldPasswordWrong);
    if (new_password != again) stop_with(prompter_, kNewPasswordsDiffer);
    me->user_password = hash_password(new_password);
    db_.command([&] { tables::save_row(db_, *me); });
    const bool changed = new_password != old_password;
    prompter_.inform(changed ? kPasswordChanged : kPasswordUnchanged);
    return changed;
}

}  // namespace durafin::shell
