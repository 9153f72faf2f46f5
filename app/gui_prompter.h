// The desktop program's Prompter: messages and Yes/No questions as message boxes.
#pragma once

#include <QCoreApplication>

#include <functional>

#include "core/common/prompter.h"

namespace durafin::app {

class GuiPrompter : public Prompter {
public:
    void inform(const std::string& text) override;
    bool ask(const std::string& text) override;
    void acknowledge(const std::string& text) override;
    bool ask_default_no(const std::string& text) override;
};

// Loads Qt's own Chinese translations, so that the standard dialogs and buttons (file,
// print and message boxes) speak Chinese. Gives false when they are not installed.
bool install_chinese_translations(QCoreApplication& app);

// Runs one command of a window. A documented stop has shown its message already; any other
// error shows its text, as the program's default error handler. Gives true when the command
// ran to its end. Errors never leave a window's slot this way.
bool run_command(Prompter& prompter, const std::function<void()>& body);

}  // namespace durafin::app
