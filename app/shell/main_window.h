// The main window of a logged-in account (TForm7): the holdings lists "目录" and "明细" and
// the commands of the account. It owns the Session: closing the window logs out.
#pragma once

#include <QMainWindow>

#include <memory>

#include "core/shell/session.h"

class QTableView;

namespace durafin::app {

class TForm7 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm7(std::unique_ptr<shell::Session> session, QWidget* parent = nullptr);
    ~TForm7() override;

    shell::Session& session() { return *session_; }  // while the window is open

public slots:
    void log_out();  // "退出系统" button: back to the login window
    void quit();     // menu "退出系统": ends the program
    void show_help();

signals:
    // The window has closed and the session has ended; `quit` when the program is to end.
    void closed(bool quit);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_lists();
    QWidget* build_buttons();
    void build_menu();

    std::unique_ptr<shell::Session> session_;
    QTableView* master_ = nullptr;
    QTableView* detail_ = nullptr;
    bool quitting_ = false;
};

}  // namespace durafin::app
