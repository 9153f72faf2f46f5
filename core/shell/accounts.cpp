// Accounts are added and deleted by real file operations, completed before the command
// reports: the row of a new account is written only after its folder holds the template's
// files, and the row of a deleted one is removed only when its files are gone. A new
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
    const std::vector<AccountRow> accounts = all_accounts(db_);
    for (const AccountRow& a : accounts)
        if (a.user_name == n) stop_with(prompter_, kAccountNameTaken);
    if (!new_subdir_problem(subdir).empty()) stop_with(prompter_, kUnfitSubdir);
    for (const AccountRow& a : accounts)
        if (to_lower_ascii(a.subdir) == to_lower_ascii(subdir)) stop_with(prompter_, kSubdirTaken);

    const fs::path folder = dir_ / subdir;
    const bool made = fs::create_directory(folder);
    std::vector<fs::path> copied;
    try {
        for (const fs::directory_entry& e : fs::directory_iterator(dir_ / tables::kTemplateSubdir)) {
            if (!e.is_regular_file()) continue;
            const fs::path to = folder / e.path().filename();
            if (fs::exists(to)) continue;
            fs::copy_file(e.path(), to);
            copied.push_back(to);
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        }
        AccountRow row;
        row.user_name = n, row.user_password = hash_password(password), row.subdir = subdir;
        db_.command([&] { tables::save_row(db_, row); });
    } catch (...) {
        std::error_code ec;
        for (const fs::path& p : copied) fs::remove(p, ec);
        if (made) fs::remove(folder, ec);
        throw;
    }
    prompter_.inform(kAccountAdded);
}

void Accounts::remove(const std::string& name, const std::string& password) {
    require_owner();
    if (name == tables::kOwnerAccount || name == tables::kDemoAccount) stop_with(prompter_, kReservedAccount);
    std::optional<AccountRow> found;
    for (const AccountRow& a : all_accounts(db_))
        if (a.user_name == name) found = a;
    if (!found) stop_with(prompter_, kAccountNotFound);
    if (!password_matches(found->user_password, password)) stop_with(prompter_, kNotTheAccountsPassword);
    if (std::string problem = tables::subdir_problem(found->subdir); !problem.empty())
        throw tables::DatabaseError(kBadSubdir + found->subdir + " (" + problem + ")");

    const fs::path folder = dir_ / found->subdir;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && is_account_file(e.path())) fs::remove(e.path());
        fs::remove_all(folder / kReportFolder);
        if (fs::is_empty(folder)) fs::remove(folder);
    }
    db_.command([&] { tables::delete_row(db_, *found); });
    prompter_.inform(kAccountDeleted);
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
