// The login window (TForm1): the program's main window for the whole run. It opens the
// installation's account list, logs into an account and opens that account's main window;
// closing it ends the program.
#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/shell/session.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace durafin::app {

class TForm7;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(std::filesystem::path installation_dir, Prompter& prompter, Clock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    // The open account list; null when the installation has none.
    shell::Login* login() { return login_.get(); }
    // The logged-in account's main window, while there is one.
    TForm7* main_window() const;

public slots:
    void choose_account(int index);  // an account picked in the drop-down
    void log_in();                   // "进入"
    void show_help();                // "帮助"
    void reread_accounts();          // the account list again, unless an account is logged in

signals:
    void closed();  // the login window has closed: the program ends

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void open_account_list();
    void main_window_closed(bool quit);
    void set_fields_enabled(bool enabled);

    std::filesystem::path dir_;
    Prompter& prompter_;
    Clock& clock_;
    std::unique_ptr<shell::Login> login_;
    QPointer<TForm7> main_;

    QComboBox* account_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* enter_ = nullptr;
};

// The program's login window, while it is open.
TForm1* login_window();

}  // namespace durafin::app
