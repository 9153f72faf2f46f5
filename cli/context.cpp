/*
 * Implements the prompter and the per-run Context: scripted or typed yes/no answers, an optional
 * fixed clock, the home folder, the password, and a session opened on first use. prepare must run
 * before the first session() call, because the Login is built with the clock_ held at that moment.
 * session() caches both the Login and the Session, and log_out drops both, so a later session()
 * logs in again and asks for the password anew.
 */
#include "cli/context.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "core/common/text.h"

namespace durafin::cli {

// Each comma-separated item is trimmed and lowercased, so "Y, no" queues yes then no; any other
// item, including an empty one between two commas, rejects the whole option.
void CliPrompter::set_answers(bool all_yes, bool all_no, const std::string& list) {
    if (all_yes && all_no) throw std::invalid_argument("--yes和--no不能同时使用");
    if (all_yes) always_ = true;
    if (all_no) always_ = false;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::string a = to_lower_ascii(trim(item));
        if (a == "y" || a == "yes") answers_.push_back(true);
        else if (a == "n" || a == "no") answers_.push_back(false);
        else throw std::invalid_argument("--answers只能是y或n: \"" + item + "\"");
    }
}

void CliPrompter::inform(const std::string& text) { std::cerr << "message: " << text << std::endl; }

// The answer comes from the first source that has one: the queued --answers in order, then what
// --yes or --no set, then a terminal prompt that repeats until y, yes, n or no.
bool CliPrompter::ask(const std::string& text) {
    std::optional<bool> answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else if (always_) {
        answer = always_;
    } else if (isatty(STDIN_FILENO)) {
        std::cerr << "question: " << text << " (y/n) " << std::flush;
        std::string line;
        while (!answer && std::getline(std::cin, line)) {
            std::string a = to_lower_ascii(trim(line));
            if (a == "y" || a == "yes") answer = true;
            else if (a == "n" || a == "no") answer = false;
            else std::cerr << "(y/n) " << std::flush;
        }
    }
    // With no terminal, or input that ends before a valid reply, there is no default answer: the
    // question is logged and the command stops with Unanswered.
    if (!answer) {
        std::cerr << "question: " << text << " -> (no answer)" << std::endl;
        throw Unanswered("没有回答的问题: " + text);
    }
    std::cerr << "question: " << text << " -> " << (*answer ? "yes" : "no") << std::endl;
    return *answer;
}

void Context::prepare() {
    prompter_.set_answers(options.yes, options.no, options.answers);
    // Without --today or --time the clock set elsewhere stays; with only one of them, the other
    // part comes from the system time.
    if (options.today.empty() && options.time.empty()) return;
    DateTime now = SystemClock().now();
    if (!options.today.empty()) {
        now.date = Date::parse(options.today);
        if (now.date.empty()) throw std::invalid_argument("--today不能为空");
    }
    if (!options.time.empty()) {
        char end = 0;
        // %2d allows at most two digits, and the trailing %c makes extra text fail: "09:05:00"
        // gives 3, "09:05:00x" gives 4 and "9:05" gives 2, so only the first is accepted.
        if (std::sscanf(options.time.c_str(), "%2d:%2d:%2d%c", &now.hour, &now.minute, &now.second, &end) != 3 ||
            now.hour > 23 || now.minute > 59 || now.second > 59 || now.hour < 0 || now.minute < 0 || now.second < 0)
            throw std::invalid_argument("--time应为hh:mm:ss: \"" + options.time + "\"");
    }
    clock_ = std::make_unique<FixedClock>(now);
}

// Precedence: --home, then a non-empty DURAFIN_HOME, then the working directory.
std::filesystem::path Context::home() const {
    if (!options.home.empty()) return options.home;
    if (const char* env = std::getenv("DURAFIN_HOME"); env && *env) return env;
    return std::filesystem::current_path();
}

// Reads one line from the terminal with its echo turned off.
std::string read_hidden_line(const std::string& prompt) {
    std::cerr << prompt << std::flush;
    termios saved{};
    // tcgetattr fails when stdin is not a terminal; the line is then read without touching the
    // terminal modes.
    bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    // Echo is restored before returning, even when getline hit end of input.
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << std::endl;
    return line;
}

std::string Context::password(const std::string& account) {
    // --password counts even when empty; DURAFIN_PASSWORD counts even when set to an empty value,
    // unlike DURAFIN_HOME. A prompt appears only on a terminal and only when the login says the
    // account needs a password; otherwise the password is empty.
    if (options.password_given) return options.password;
    if (const char* env = std::getenv("DURAFIN_PASSWORD")) return env;
    if (isatty(STDIN_FILENO) && login_->needs_password(account)) return read_hidden_line("口令: ");
    return "";
}

shell::Session& Context::session() {
    if (session_) return *session_;
    if (!login_) login_ = std::make_unique<shell::Login>(home(), prompter_, *clock_);
    // Without --account, the account the Login offers is used.
    std::string name = options.account.empty() ? login_->offered_account() : options.account;
    session_ = login_->log_in(name, password(name));
    // A null session means the login was refused; this becomes a Stopped carrying the
    // wrong-password message.
    if (!session_) throw Stopped(shell::kWrongPassword);
    return *session_;
}

fund::FundLedger& Context::opened_fund() {
    fund::FundLedger& f = session().fund();
    // The ledger is opened on every call, not only on the first.
    f.open();
    return f;
}

void Context::log_out() {
    session_.reset();
    login_.reset();
}

}  // namespace durafin::cli
