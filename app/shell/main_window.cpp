#include "app/shell/main_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"

namespace durafin::app {

namespace {

QGroupBox* titled(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

}  // namespace

TForm7::TForm7(std::unique_ptr<shell::Session> session, QWidget* parent)
    : QMainWindow(parent), session_(std::move(session)) {
    setObjectName("TForm7");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(build_lists(), 1);
    layout->addWidget(build_buttons());
    setCentralWidget(central);
    build_menu();
    resize(800, 600);
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

TForm7::~TForm7() = default;

// The upper grid lists the holdings by security or by fund account, the lower one the rows
// of the chosen entry.
QWidget* TForm7::build_lists() {
    master_ = new QTableView;
    master_->setObjectName("master");
    detail_ = new QTableView;
    detail_->setObjectName("detail");
    auto* lists = new QSplitter(Qt::Vertical);
    lists->addWidget(titled("目录", master_));
    lists->addWidget(titled("明细", detail_));
    return lists;
}

QWidget* TForm7::build_buttons() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const char* caption, const char* name, void (TForm7::*command)()) {
        auto* button = new QPushButton(caption);
        button->setObjectName(name);
        button->setMinimumHeight(36);
        connect(button, &QPushButton::clicked, this, command);
        layout->addWidget(button);
    };
    add("退出系统", "logout", &TForm7::log_out);
    add("帮助", "help", &TForm7::show_help);
    layout->addStretch();
    return column;
}

void TForm7::build_menu() {
    QMenu* system = menuBar()->addMenu("系统管理");
    QAction* quit = system->addAction("退出系统");
    quit->setObjectName("quit");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    connect(quit, &QAction::triggered, this, &TForm7::quit);
}

void TForm7::showEvent(QShowEvent* event) {
    setWindowTitle(QString::fromStdString("资产管理主窗口，管理帐户名：" + session_->account_name()));
    QMainWindow::showEvent(event);
}

void TForm7::log_out() { close(); }

void TForm7::quit() {
    quitting_ = true;
    close();
}

void TForm7::show_help() {
    run_command(session_->prompter(),
                [&] { show_help_topic(this, session_->prompter(), session_->installation_dir(), "mainform"); });
}

// However the window is closed, the account's session ends with it.
void TForm7::closeEvent(QCloseEvent* event) {
    if (session_) {
        session_.reset();
        emit closed(quitting_);
    }
    event->accept();
}

}  // namespace durafin::app
