/*
 * Runs the window for adding and deleting managed accounts, built as a tab widget with an add page
 * and a delete page. add and remove each go through run_command, and with_accounts opens the
 * installation's database afresh for that single command. After either command, fill_accounts
 * reloads the drop-down from the database, and the login window is asked to reread its account
 * list. The close_main callback runs at most once from add and again from closeEvent if it has not
 * been cleared. closeEvent also closes the login window.
 */
#include "app/shell/account_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/shell/login_window.h"
#include "app/widgets/controls.h"
#include "core/shell/accounts.h"
#include "core/tables/rows.h"

namespace durafin::app {

namespace {

// A managed-account command on the installation's database, opened for it alone.
void with_accounts(const std::filesystem::path& dir, Prompter& prompter, const std::string& account,
                   const std::function<void(shell::Accounts&)>& body) {
    // The Accounts object works on the database only inside body, before db goes out of scope at
    // the end of this function.
    auto db = tables::Database::open(dir);
    shell::Accounts accounts(*db, dir, prompter, account);
    body(accounts);
}

}  // namespace

TForm_zh::TForm_zh(std::filesystem::path installation_dir, Prompter& prompter, std::string account,
                   std::function<void()> close_main, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dir_(std::move(installation_dir)),
      prompter_(prompter),
      account_(std::move(account)),
      close_main_(std::move(close_main)) {
    setObjectName("TForm_zh");
    set_help_topic(this, "login");
    // Because the window deletes itself when closed, a caller holding a stack instance must clear
    // this attribute.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("添加/删除管理帐户");
    // The object name "pages" lets callers find the tab widget with findChild and switch between
    // its pages.
    auto* pages = new QTabWidget;
    pages->setObjectName("pages");
    pages->addTab(build_add_page(), "添加管理帐户");
    pages->addTab(build_delete_page(), "删除管理帐户");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    fill_accounts();
    resize(460, 260);
}

QWidget* TForm_zh::build_add_page() {
    auto* page = new QWidget;
    name_ = named_box("name", "张三");
    subdir_ = named_box("subdir", "zs");
    password_ = password_box("password");
    auto* fields = new QFormLayout;
    fields->addRow("帐户名", name_);
    fields->addRow("子目录", subdir_);
    fields->addRow("口令", password_);
    auto* ok = named_button("确认", "add");
    auto* quit = named_button("退出", "quit_add");
    connect(ok, &QPushButton::clicked, this, &TForm_zh::add);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(wrapped_label(shell::kAddAccountNote));
    layout->addLayout(button_row({ok, quit}));
    return page;
}

QWidget* TForm_zh::build_delete_page() {
    auto* page = new QWidget;
    accounts_ = named_list("accounts");
    delete_password_ = password_box("delete_password");
    auto* fields = new QFormLayout;
    fields->addRow("管理帐户", accounts_);
    fields->addRow("该帐户口令:", delete_password_);
    auto* del = named_button("删除帐户", "delete");
    auto* quit = named_button("关闭", "quit_delete");
    connect(del, &QPushButton::clicked, this, &TForm_zh::remove);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(wrapped_label(shell::kDeleteAccountWarning));
    layout->addLayout(button_row({del, quit}));
    return page;
}

// The drop-down shows each account's name and subdirectory; the name is the item's data.
void TForm_zh::fill_accounts() {
    // Cleared first, so that a reread never adds duplicate entries.
    accounts_->clear();
    run_command(prompter_, [&] {
        auto db = tables::Database::open(dir_);
        for (const tables::AccountRow& a : tables::load_rows<tables::AccountRow>(*db))
            accounts_->addItem(QString::fromStdString(a.user_name + "  " + a.subdir),
                               QString::fromStdString(a.user_name));
    });
    // No account is preselected: until the user picks one, currentData is empty, and remove would
    // pass an empty name.
    accounts_->setCurrentIndex(-1);
}

void TForm_zh::add() {
    // The main window closes before the database is opened for the add. The callback is cleared
    // afterwards, so closeEvent does not call it a second time.
    if (close_main_) close_main_();
    close_main_ = nullptr;
    run_command(prompter_, [&] {
        with_accounts(dir_, prompter_, account_, [&](shell::Accounts& a) {
            a.add(name_->text().toStdString(), subdir_->text().toStdString(), password_->text().toStdString());
        });
    });
    // The list is reloaded whether or not the command succeeded.
    fill_accounts();
    // reread_accounts does nothing while the login window still holds a main window, so the reread
    // takes effect only once that window has closed.
    if (TForm1* login = login_window()) login->reread_accounts();
}

void TForm_zh::remove() {
    run_command(prompter_, [&] {
        with_accounts(dir_, prompter_, account_, [&](shell::Accounts& a) {
            a.remove(accounts_->currentData().toString().toStdString(), delete_password_->text().toStdString());
        });
    });
    fill_accounts();
    if (TForm1* login = login_window()) login->reread_accounts();
}

void TForm_zh::closeEvent(QCloseEvent* event) {
    // The message comes first; only then are the main window and the login window closed.
    prompter_.inform(shell::kAccountWindowClosing);
    event->accept();
    if (close_main_) close_main_();
    if (TForm1* login = login_window()) login->close();
}

}  // namespace durafin::app
