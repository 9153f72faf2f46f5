#include "app/shell/login_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/shell/main_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/picker.h"
#include "app/widgets/placement.h"
#include "app/widgets/window_habits.h"

namespace durafin::app {

namespace {

QLabel* heading(const QString& text, int point_size) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(point_size);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

TForm1::TForm1(std::filesystem::path installation_dir, Prompter& prompter, Clock& clock, QWidget* parent)
    : QWidget(parent), dir_(std::move(installation_dir)), prompter_(prompter), clock_(clock) {
    setObjectName("TForm1");
    set_help_topic(this, "login");
    install_help_key(this, prompter_, dir_);
    setWindowTitle("Durafin登录窗口");
    build();
    open_account_list();
    if (!remember_layout(this, Remember::Everything)) centre_on_screen(this);  // until a place is remembered
}

TForm1::~TForm1() { delete main_; }

TForm7* TForm1::main_window() const { return main_; }

void TForm1::build() {
    account_ = new QComboBox;
    account_->setObjectName("account");
    account_->setEditable(true);  // the drop-down and the account-name box in one
    account_->setInsertPolicy(QComboBox::NoInsert);
    connect(account_, &QComboBox::activated, this, &TForm1::choose_account);
    // Enter in the account box goes on to the password; Enter there logs in.
    connect(account_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });

    password_ = password_box("password");
    connect(password_, &QLineEdit::returnPressed, this, &TForm1::log_in);

    auto* fields = new QFormLayout;
    fields->addRow("管理帐户:", account_);
    fields->addRow("口令:", password_);

    enter_ = new QPushButton("进入");
    enter_->setObjectName("enter");
    connect(enter_, &QPushButton::clicked, this, &TForm1::log_in);
    auto* give_up = new QPushButton("放弃");
    give_up->setObjectName("give_up");
    connect(give_up, &QPushButton::clicked, this, &TForm1::close);
    auto* help = new QPushButton("帮助");
    help->setObjectName("help");
    help->setToolTip("请习惯使用帮助按钮");
    connect(help, &QPushButton::clicked, this, &TForm1::show_help);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(enter_);
    buttons->addWidget(give_up);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(shell::kProductTitle, 20));
    layout->addWidget(heading("股票期货投资记帐与基金管理", 11));
    layout->addSpacing(12);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

TForm1* login_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<TForm1*>(w)) return login;
    return nullptr;
}

// The account list may have changed while an account was logged in (an account added or
// deleted, the list restored from a backup).
void TForm1::reread_accounts() {
    if (main_) return;
    account_->clear();
    login_.reset();
    set_fields_enabled(true);
    open_account_list();
}

// Without an account list the window stays open with only "放弃" and "帮助" usable.
void TForm1::open_account_list() {
    bool opened = run_command(prompter_, [&] {
        login_ = std::make_unique<shell::Login>(dir_, prompter_, clock_);
        std::vector<std::string> names = login_->account_names();
        for (const std::string& name : names) account_->addItem(QString::fromStdString(name));
        account_->setMaxVisibleItems(std::max<int>(1, static_cast<int>(names.size())));
        show_in_picker(account_, QString::fromStdString(login_->offered_account()));
    });
    if (opened) return;
    login_.reset();
    set_fields_enabled(false);
}

void TForm1::choose_account(int index) {
    if (!login_) return;
    QString name = account_->itemText(index);
    if (!run_command(prompter_, [&] { login_->choose_account(name.toStdString()); })) return;
    show_in_picker(account_, name);
    password_->clear();
    password_->setFocus();
}

// The account's main window is shown over the login window, which stays open (its fields
// idle) and takes the user back when the main window closes.
void TForm1::log_in() {
    if (!login_ || main_) return;
    run_command(prompter_, [&] {
        auto session = login_->log_in(account_->currentText().toStdString(), password_->text().toStdString());
        if (!session) return;
        main_ = new TForm7(std::move(session));
        connect(main_, &TForm7::closed, this, &TForm1::main_window_closed);
        set_fields_enabled(false);
        main_->show();
        main_->raise();
        main_->activateWindow();
    });
}

void TForm1::set_fields_enabled(bool enabled) {
    account_->setEnabled(enabled);
    password_->setEnabled(enabled);
    enter_->setEnabled(enabled);
}

void TForm1::main_window_closed(bool quit) {
    main_ = nullptr;  // it deletes itself once closed
    if (quit) {
        close();
        return;
    }
    reread_accounts();
    password_->clear();
    show();
    raise();
    activateWindow();
    password_->setFocus();
}

void TForm1::show_help() {
    run_command(prompter_, [&] { show_help_topic(this, prompter_, dir_, "login"); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (main_) {  // ends the session before the account list closes
        main_->disconnect(this);
        main_->close();
    }
    event->accept();
    emit closed();
}

}  // namespace durafin::app
