/*
 * ScriptedPrompter checks each message or question against the front of its queue, records every
 * text first, and pops the step only once it matches; stop_with shows the text through any
 * prompter before throwing Stopped.
 */
#include "core/common/prompter.h"

namespace durafin {

void stop_with(Prompter& prompter, const std::string& text) {
    prompter.inform(text);
    throw Stopped(text);
}

void ScriptedPrompter::expect_message(std::string text) { expected_.push_back({false, std::move(text), false}); }

void ScriptedPrompter::expect_question(std::string text, bool answer) {
    expected_.push_back({true, std::move(text), answer});
}

const ScriptedPrompter::Step& ScriptedPrompter::next(bool question, const std::string& text) {
    // Recorded before any check, so seen() also holds the text that raised Unexpected.
    seen_.push_back(text);
    const char* kind = question ? "question" : "message";
    if (expected_.empty()) throw Unexpected(std::string("unexpected ") + kind + ": " + text);
    const Step& step = expected_.front();
    if (step.question != question || step.text != text)
        throw Unexpected(std::string("expected ") + (step.question ? "question" : "message") + " \"" + step.text +
                         "\", got " + kind + " \"" + text + "\"");
    return step;
}

void ScriptedPrompter::inform(const std::string& text) {
    next(false, text);
    expected_.pop_front();
}

void ScriptedPrompter::expect_default_no_question(std::string text, bool answer) {
    // Only these steps demand No as the default; a plain expected question accepts either call.
    expected_.push_back({true, std::move(text), answer, true});
}

bool ScriptedPrompter::answer(const std::string& text, bool default_no) {
    const Step& step = next(true, text);
    if (step.default_no && !default_no)
        throw Unexpected("question \"" + text + "\" was asked with Yes as its default, expected No");
    // Read before pop_front, which would invalidate the step reference.
    const bool given = step.answer;
    expected_.pop_front();
    return given;
}

bool ScriptedPrompter::ask(const std::string& text) { return answer(text, false); }

bool ScriptedPrompter::ask_default_no(const std::string& text) { return answer(text, true); }

}  // namespace durafin
