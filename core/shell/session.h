// Logging in: the installation's account list, the choice of account, and the Session that
// a successful login gives. The session owns the account alias (wsp) while it lives;
// ending it is the logout.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/fund/fund_ledger.h"
#include "core/ledger/holdings.h"
#include "core/ledger/orders.h"
#include "core/marketdata/quote_sources.h"
#include "core/reference/index_levels.h"
#include "core/reference/lookups.h"
#include "core/reference/settings.h"
#include "core/reference/stock_list.h"
#include "core/tables/database.h"
#include "core/tables/rows.h"

namespace durafin::shell {

inline constexpr const char* kProductTitle = "Durafin 2.1";
inline constexpr const char* kMissingAccountList =
    "找不到管理帐户清单文件。注意：1)执行程序需放在安装目录；2)执行程序快捷键不能直接送到桌面上，"
    "应先产生于安装目录，再送到桌面上。";
inline constexpr const char* kWrongPassword = "对不起,密码错误,请重试!";
inline constexpr const char* kBadSubdir = "帐户数据目录不合法: ";
inline constexpr const char* kIncompleteInstallation = "Durafin安装没有完成，请再运行一次 durafin-cli init 完成安装: ";

class Session;

// The login window's state: the installation directory and its open account list.
class Login {
public:
    // Opens the account list of the installation. When it is missing, shows the
    // missing-account-list message and stops (durafin::Stopped); an installation left
    // incomplete by an interrupted init stops with kIncompleteInstallation.
    Login(std::filesystem::path installation_dir, Prompter& prompter, Clock& clock);
    ~Login();

    const std::filesystem::path& installation_dir() const { return dir_; }
    std::vector<std::string> account_names();
    std::string offered_account();                 // the account flagged `Now`, else the first
    void choose_account(const std::string& name);  // moves the `Now` flag to that account
    // False when the account has an empty password (or there is no such account, so that a
    // caller does not learn which names exist).
    bool needs_password(const std::string& name);

    // Checks the name and password; a wrong one shows the wrong-password message and gives
    // nullptr. A name longer than its field is no account's name. An account whose data
    // directory is not one plain folder of the installation stops with kBadSubdir. A
    // previous session must have ended first.
    std::unique_ptr<Session> log_in(const std::string& name, const std::string& password);

    tables::Database& database() { return *db_; }
    Prompter& prompter() { return prompter_; }
    Clock& clock() { return clock_; }

private:
    friend class Session;
    std::vector<tables::AccountRow> accounts_named(const std::string& name);

    std::filesystem::path dir_;
    Prompter& prompter_;
    Clock& clock_;
    std::unique_ptr<tables::Database> db_;
    Session* active_ = nullptr;
};

// A logged-in account. Destroying it logs out: the account's database is closed.
class Session {
public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& account_name() const { return account_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    const std::filesystem::path& installation_dir() const { return login_.installation_dir(); }
    tables::Database& db() { return login_.database(); }
    Prompter& prompter() { return login_.prompter(); }
    Clock& clock() { return login_.clock(); }

    // The shared services of a login: the stock list, the reference lookups, the holdings
    // (recalculation and cash), the order entry with its running counter and the fund ledger.
    reference::StockList& stocks() { return stocks_; }
    reference::Lookups& lookups() { return lookups_; }
    ledger::Holdings& holdings() { return holdings_; }
    ledger::Orders& orders() { return orders_; }
    fund::FundLedger& fund() { return fund_; }
    // The index levels of the newest fund ledger row, and the settings window's commands.
    reference::IndexLevels& index_levels() { return index_levels_; }
    reference::Settings& settings() { return settings_; }
    // The quote program sources and their price updates.
    marketdata::QuoteSources& quote_sources() { return quote_sources_; }

private:
    friend class Login;
    Session(Login& login, std::string account, std::filesystem::path data_dir);

    Login& login_;
    std::string account_;
    std::filesystem::path data_dir_;
    reference::StockList stocks_;
    reference::Lookups lookups_;
    ledger::Holdings holdings_;
    ledger::Orders orders_;
    fund::FundLedger fund_;
    reference::IndexLevels index_levels_;
    reference::Settings settings_;
    marketdata::QuoteSources quote_sources_;
};

}  // namespace durafin::shell
