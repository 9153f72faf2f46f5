/*
 * Opens the installation's shared database for logging in, finds accounts by name and password,
 * and builds the Session that attaches the account's data folder. The Login constructor checks the
 * installation and the shared file before opening the database. log_in checks the password first,
 * then that no session is active, then the account's subdirectory, and only then attaches it. A
 * Session wires its services to Login's database, prompter and clock, registers itself as the
 * active session and, when destroyed, clears that and detaches the account.
 */
#include "core/shell/session.h"

#include <algorithm>

#include "core/common/text.h"
#include "core/shell/passwords.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"

namespace durafin::shell {

namespace fs = std::filesystem;
using tables::AccountRow;

namespace {

bool has_account_list(const fs::path& dir) { return fs::exists(dir / tables::kSharedFile); }

}  // namespace

Login::Login(fs::path installation_dir, Prompter& prompter, Clock& clock)
    : dir_(std::move(installation_dir)), prompter_(prompter), clock_(clock) {
    // Both checks come before the database is opened.
    if (tables::is_incomplete_installation(dir_)) stop_with(prompter_, kIncompleteInstallation + dir_.string());
    if (!has_account_list(dir_)) stop_with(prompter_, kMissingAccountList);
    db_ = tables::Database::open(dir_);
}

Login::~Login() = default;

std::vector<std::string> Login::account_names() {
    std::vector<std::string> names;
    for (const AccountRow& a : tables::load_rows<AccountRow>(*db_, tables::kNaturalOrder)) names.push_back(a.user_name);
    return names;
}

std::string Login::offered_account() {
    auto accounts = tables::load_rows<AccountRow>(*db_, tables::kNaturalOrder);
    for (const AccountRow& a : accounts)
        if (a.now) return a.user_name;
    // The flagged account, else the first in natural order, else "" when there are no accounts.
    return accounts.empty() ? "" : accounts.front().user_name;
}

void Login::choose_account(const std::string& name) {
    db_->command([&] {
        for (AccountRow& a : tables::load_rows<AccountRow>(*db_, tables::kNaturalOrder)) {
            bool chosen = a.user_name == name;
            // Only the rows whose flag changes are saved.
            if (a.now == chosen) continue;
            a.now = chosen;
            tables::save_row(*db_, a);
        }
    });
}

// The accounts of that name; none when the name does not fit the field whole.
std::vector<AccountRow> Login::accounts_named(const std::string& name) {
    AccountRow typed;
    typed.user_name = name;
    // The round trip through a record cuts or pads the name as the field stores it; when that
    // differs from the trimmed input, say a name too long for the field, nothing matches, so a
    // longer name cannot reach an account by its cut-off prefix.
    typed = AccountRow::from_record(typed.to_record());  // the name as the field keeps it
    if (typed.user_name != trim(name)) return {};
    return tables::load_rows<AccountRow>(*db_, "", {"\"User_name\" = ?", {typed.user_name}});
}

bool Login::needs_password(const std::string& name) {
    auto accounts = accounts_named(name);
    // True only when every account of that name has a password; an unknown name gives an empty
    // list and also asks for one.
    return std::none_of(accounts.begin(), accounts.end(), [](const AccountRow& a) { return a.user_password.empty(); });
}

std::unique_ptr<Session> Login::log_in(const std::string& name, const std::string& password) {
    const AccountRow* found = nullptr;
    auto accounts = accounts_named(name);
    for (const AccountRow& a : accounts)
        if (!found && password_matches(a.user_password, password)) found = &a;
    if (!found) {
        prompter_.inform(kWrongPassword);
        return nullptr;
    }
    // Checked after the password, so a wrong password only gives its message.
    if (active_) throw std::logic_error("上一个管理帐户尚未退出");
    // The subdirectory is validated before it is joined under the installation folder and
    // attached.
    if (!tables::subdir_problem(found->subdir).empty())
        stop_with(prompter_, kBadSubdir + found->subdir + " (" + tables::subdir_problem(found->subdir) + ")");
    fs::path data_dir = dir_ / found->subdir;
    db_->attach_account(data_dir);
    return std::unique_ptr<Session>(new Session(*this, found->user_name, data_dir));
}

Session::Session(Login& login, std::string account, fs::path data_dir)
    : login_(login),
      account_(std::move(account)),
      data_dir_(std::move(data_dir)),
      stocks_(login.database()),
      lookups_(login.database(), login.prompter(), stocks_),
      holdings_(login.database(), lookups_, login.prompter(), login.clock()),
      orders_(login.database(), lookups_, stocks_, login.prompter(), login.clock()),
      fund_(login.database(), holdings_, login.prompter(), login.clock()),
      index_levels_(login.database(), stocks_),
      settings_(login.database(), login.prompter(), login.clock(), stocks_, lookups_, index_levels_),
      quote_sources_(login.database(), login.prompter(), login.clock(), index_levels_) {
    // Both callbacks capture this and mark the holdings out of date when settings or quote sources
    // write holdings.
    settings_.holdings_written = [this] { holdings_.mark_out_of_date(); };
    quote_sources_.holdings_written = [this] { holdings_.mark_out_of_date(); };
    // Registered only after every member is built.
    login_.active_ = this;
}

Session::~Session() {
    // The active pointer is cleared before the account is detached, so the next log_in is allowed
    // once the detach is done.
    login_.active_ = nullptr;
    login_.database().detach_account();
}

}  // namespace durafin::shell
