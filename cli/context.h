// What every durafin-cli command shares: the global options, the prompter that writes
// messages and questions to stderr, the clock, and the login into the chosen account.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/shell/session.h"

namespace durafin::cli {

std::string read_hidden_line(const std::string& prompt);  // from the terminal, echo off

// Exit codes of the tool.
enum Exit { kDone = 0, kStopped = 1, kUsage = 2, kUnanswered = 3, kFileError = 4 };

// A question came and no answer was given (none left on the command line, no terminal).
class Unanswered : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CliPrompter : public Prompter {
public:
    void set_answers(bool all_yes, bool all_no, const std::string& list);  // throws std::invalid_argument
    void inform(const std::string& text) override;
    bool ask(const std::string& text) override;

private:
    std::deque<bool> answers_;
    std::optional<bool> always_;
};

struct GlobalOptions {
    std::string home;
    std::string account;
    std::string password;
    bool password_given = false;  // --password was on the command line (perhaps empty)
    std::string today;
    std::string time;  // the time of day, "hh:mm:ss"; with --today it fixes the clock
    bool yes = false;
    bool no = false;
    std::string answers;
    bool json = false;
};

class Context {
public:
    GlobalOptions options;

    // Applies the options that need checking (answers, --today); called once after parsing.
    void prepare();

    std::filesystem::path home() const;  // --home, else $DURAFIN_HOME, else the current directory
    Prompter& prompter() { return prompter_; }
    Clock& clock() { return *clock_; }

    // Logs into --account (or the account offered at login) with the password; a wrong
    // password stops with the login's message.
    shell::Session& session();
    // The session's fund ledger opened as the desktop program opens it at login (the manager
    // row first, when the ledger has none), for the commands that write the ledger.
    fund::FundLedger& opened_fund();
    // Ends the session and closes the installation's database (for the file copy, which
    // runs with nothing open).
    void log_out();

private:
    // --password, else $DURAFIN_PASSWORD, else typed at a prompt without echo when the
    // account has a password and stdin is a terminal, else empty.
    std::string password(const std::string& account);

    CliPrompter prompter_;
    std::unique_ptr<Clock> clock_ = std::make_unique<SystemClock>();
    std::unique_ptr<shell::Login> login_;
    std::unique_ptr<shell::Session> session_;
};

}  // namespace durafin::cli
