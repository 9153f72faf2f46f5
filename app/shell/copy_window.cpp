/*
 * Runs the file copy window: a two-button direction group (id 0 backs up, id 1 restores), a check
 * box for the account's files, a check box for shared files, and a folder box. copy() builds its
 * own request from the stored one plus the current fields, runs back_up or restore through
 * run_command, and closes the window only if that succeeded. Whenever the window closes,
 * closeEvent brings the login window to the front with its account list reread.
 */
#include "app/shell/copy_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/shell/login_window.h"
#include "app/widgets/controls.h"
#include "core/tables/installation.h"

namespace durafin::app {

TForm_copy::TForm_copy(shell::CopyRequest request, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), request_(std::move(request)), prompter_(prompter) {
    setObjectName("TForm_copy");
    set_help_topic(this, "copy");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::kCopyCaption);
    auto* direction = new QGroupBox("文件拷贝(将覆盖现有文件)");
    auto* direction_layout = new QVBoxLayout(direction);
    direction_ = new QButtonGroup(this);
    int id = 0;
    // Button ids follow the captions' order, so id 1, "from_backup", is the one copy() treats as a
    // restore.
    for (const char* caption : {"从硬盘拷贝到A盘", "从A盘拷贝到硬盘"}) {
        auto* b = new QRadioButton(caption);
        b->setObjectName(id == 0 ? "to_backup" : "from_backup");
        direction_->addButton(b, id++);
        direction_layout->addWidget(b);
    }
    direction_->button(0)->setChecked(true);

    account_files_ = new QCheckBox("拷贝本管理帐户文件");
    account_files_->setObjectName("account_files");
    account_files_->setChecked(true);
    shared_ = new QCheckBox("拷贝公用文件");
    shared_->setObjectName("shared");
    // The shared-files box is usable only for the owner account. copy() also checks isEnabled, so
    // a checked but disabled box never requests shared files.
    shared_->setEnabled(request_.account == tables::kOwnerAccount);
    // The default folder is "durafin" under the user's home directory.
    folder_ = named_box("folder", QString::fromStdString((QDir::homePath() + "/durafin").toStdString()));
    auto* browse = named_button("选择...", "choose_folder");
    connect(browse, &QPushButton::clicked, this, &TForm_copy::choose_folder);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(new QLabel("A盘目录(备份目录):"));
    folder_row->addWidget(folder_, 1);
    folder_row->addWidget(browse);

    auto* copy = named_button("拷贝文件   ", "copy");
    auto* help = named_button("帮助", "help");
    auto* close = named_button("关闭", "close");
    connect(copy, &QPushButton::clicked, this, &TForm_copy::copy);
    connect(help, &QPushButton::clicked, this, [this] {
        run_command(prompter_, [&] { show_help_topic(this, prompter_, request_.installation_dir, "copy"); });
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(help);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(direction);
    layout->addWidget(account_files_);
    auto* shared_row = new QHBoxLayout;
    shared_row->addWidget(shared_);
    shared_row->addWidget(new QLabel(shell::kSharedForOwnerOnly));
    shared_row->addStretch();
    layout->addLayout(shared_row);
    layout->addLayout(folder_row);
    layout->addLayout(buttons);
}

void TForm_copy::choose_folder() {
    // A cancelled dialog returns an empty string, which leaves the current folder unchanged.
    const QString dir = QFileDialog::getExistingDirectory(this, "备份目录", folder_->text());
    if (!dir.isEmpty()) folder_->setText(dir);
}

// The copy reports when it has ended; then the window goes.
void TForm_copy::copy() {
    // Works on a copy, so request_ keeps its original fields for a later attempt.
    shell::CopyRequest r = request_;
    r.folder = folder_->text().toStdString();
    r.shared = shared_->isEnabled() && shared_->isChecked();
    r.account_files = account_files_->isChecked();
    const bool restoring = direction_->checkedId() == 1;
    // For example, with "from_backup" checked, checkedId is 1 and restore runs. If the command
    // fails, the window stays open for another try.
    if (!run_command(prompter_, [&] { restoring ? shell::restore(r, prompter_) : shell::back_up(r, prompter_); }))
        return;
    close();
}

// Closing, after a copy or without one, leaves the program running: the login window, with
// the account list read again (a restore may have changed it), is in front.
void TForm_copy::closeEvent(QCloseEvent* event) {
    // The event is accepted before the login window is raised, so this window goes away even when
    // no login window exists.
    event->accept();
    if (TForm1* login = login_window()) {
        login->reread_accounts();
        login->show();
        login->raise();
        login->activateWindow();
    }
}

}  // namespace durafin::app
