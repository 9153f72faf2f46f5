/*
 * Builds the modal window for changing the logged-in account's password and hands its three typed
 * texts to shell::Accounts. The window deletes itself on closing, and Escape closes it. confirm
 * emits password_changed only after a successful change, once the window has closed.
 */
#include "app/shell/password_window.h"
#include "app/shell/help_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/shell/accounts.h"

namespace durafin::app {

TForm_kl::TForm_kl(shell::Session& session, QWidget* parent) : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm_kl");
    set_help_topic(this, "login");
    // Closing deletes the window, so each opening needs a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle("改口令窗口");
    old_ = password_box("old");
    new_ = password_box("new");
    again_ = password_box("again");
    auto* fields = new QFormLayout;
    fields->addRow("旧口令：", old_);
    fields->addRow("新口令:", new_);
    fields->addRow("确认新口令", again_);
    auto* ok = named_button("确认新口令", "confirm");
    auto* quit = named_button("关闭", "close");
    connect(ok, &QPushButton::clicked, this, &TForm_kl::confirm);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(shell::kPasswordPrompt));
    layout->addLayout(fields);
    layout->addLayout(button_row({ok, quit}));
    close_on_escape(this);
}

// A wrong old password clears its box; new passwords that differ clear both.
void TForm_kl::confirm() {
    shell::Accounts accounts(session_.db(), session_.installation_dir(), session_.prompter(), session_.account_name());
    bool changed = false;
    const bool done = run_command(session_.prompter(), [&] {
        try {
            changed = accounts.change_password(old_->text().toStdString(), new_->text().toStdString(),
                                               again_->text().toStdString());
        } catch (const Stopped& stop) {
            // The Stopped message tells which check failed: the old-password text clears only the
            // old box, and any other stop clears both new boxes.
            if (std::string(stop.what()) == shell::kOldPasswordWrong) {
                old_->clear();
                old_->setFocus();
            } else {
                new_->clear();
                again_->clear();
                new_->setFocus();
            }
            // Rethrowing hands the stop on to run_command after the boxes have been cleared.
            throw;
        }
    });
    // A failed or refused change keeps the window open. Closing before signalling takes the window
    // off the screen first; with WA_DeleteOnClose it is deleted later, so emitting afterwards
    // still works.
    if (!done || !changed) return;
    close();
    emit password_changed();
}

}  // namespace durafin::app
