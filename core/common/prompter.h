// Every message and Yes/No question of the program goes through a Prompter: message boxes
// in the desktop program, stderr and --yes/--no in the CLI, a script in the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace durafin {

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void inform(const std::string& text) = 0;
    virtual bool ask(const std::string& text) = 0;
    // A message the user confirms with a single Yes button ("…,按Yes继续！").
    virtual void acknowledge(const std::string& text) { inform(text); }
    // A question whose Yes deletes or overwrites data: No is the default answer, so that a
    // stray Enter changes nothing.
    virtual bool ask_default_no(const std::string& text) { return ask(text); }
};

// A command stopped by one of its documented messages. The message has been shown already;
// what the command saved before the stop stays saved.
class Stopped : public std::runtime_error {
public:
    explicit Stopped(const std::string& text) : std::runtime_error(text) {}
};

// Passes every message and question on to another prompter and counts them, so that a
// service can tell whether a run of it showed the user anything.
class CountingPrompter : public Prompter {
public:
    explicit CountingPrompter(Prompter& to) : to_(to) {}
    void inform(const std::string& text) override { ++shown_, to_.inform(text); }
    bool ask(const std::string& text) override { return ++shown_, to_.ask(text); }
    void acknowledge(const std::string& text) override { ++shown_, to_.acknowledge(text); }
    bool ask_default_no(const std::string& text) override { return ++shown_, to_.ask_default_no(text); }
    std::uint64_t shown() const { return shown_; }

private:
    Prompter& to_;
    std::uint64_t shown_ = 0;
};

// Shows `text` and ends the command as a documented stop.
[[noreturn]] void stop_with(Prompter& prompter, const std::string& text);

// Records every text and answers questions from a queue. Anything it was not told to
// expect is an error: an unexpected message, a question with no answer left, or a message
// text that differs from the one expected next.
class ScriptedPrompter : public Prompter {
public:
    struct Unexpected : std::logic_error {
        using std::logic_error::logic_error;
    };

    void expect_message(std::string text);
    void expect_question(std::string text, bool answer);
    // A question that must be asked with No as its default (ask_default_no).
    void expect_default_no_question(std::string text, bool answer);

    void inform(const std::string& text) override;
    bool ask(const std::string& text) override;
    bool ask_default_no(const std::string& text) override;

    const std::vector<std::string>& seen() const { return seen_; }
    bool all_used() const { return expected_.empty(); }

private:
    struct Step {
        bool question;
        std::string text;
        bool answer;
        bool default_no = false;
    };
    const Step& next(bool question, const std::string& text);
    bool answer(const std::string& text, bool default_no);

    std::deque<Step> expected_;
    std::vector<std::string> seen_;
};

}  // namespace durafin
