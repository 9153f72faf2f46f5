// The account window (TForm_zh, "添加/删除管理帐户"): adds a managed account with its own data
// folder and deletes one with its files. Adding first closes the main window, which ends
// the session; closing this window ends the program. Each command opens the installation's
// database for itself, as no session is open while it works.
#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "core/common/prompter.h"

class QComboBox;
class QLineEdit;

namespace durafin::app {

class TForm_zh : public QWidget {
    Q_OBJECT
public:
    // `close_main` closes the main window and its session.
    TForm_zh(std::filesystem::path installation_dir, Prompter& prompter, std::string account,
             std::function<void()> close_main, QWidget* parent = nullptr);

public slots:
    void add();     // "确认"
    void remove();  // "删除帐户"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_add_page();
    QWidget* build_delete_page();
    void fill_accounts();

    std::filesystem::path dir_;
    Prompter& prompter_;
    std::string account_;
    std::function<void()> close_main_;
    QLineEdit *name_ = nullptr, *subdir_ = nullptr, *password_ = nullptr, *delete_password_ = nullptr;
    QComboBox* accounts_ = nullptr;
};

}  // namespace durafin::app
