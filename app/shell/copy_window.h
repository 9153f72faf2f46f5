// The file copy window (TForm_copy, "Form_copy 文件拷贝"): backs the account's files and, for
// the owner, the shared tables up to a folder and restores them from it. The main window
// closes (ending the session) before it opens; when a copy is done, or the window is
// closed, the window goes and the login window is in front: it never ends the program.
#pragma once

#include <QWidget>

#include "core/shell/backup.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace durafin::app {

class TForm_copy : public QWidget {
    Q_OBJECT
public:
    // `request` names the installation, the account and its subdirectory.
    TForm_copy(shell::CopyRequest request, Prompter& prompter, QWidget* parent = nullptr);

public slots:
    void copy();  // "拷贝文件   "
    void choose_folder();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    shell::CopyRequest request_;
    Prompter& prompter_;
    QButtonGroup* direction_ = nullptr;
    QCheckBox *account_files_ = nullptr, *shared_ = nullptr;
    QLineEdit* folder_ = nullptr;
};

}  // namespace durafin::app
