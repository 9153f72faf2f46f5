// The order program settings window (TForm_wt, "委托程序设置窗口"): the known order programs,
// the chosen one's name, folder and file, and on closing the link file path.txt in that
// folder. Created at login and kept; the main window shows it and starts the program.
#pragma once

#include <QWidget>

#include "core/shell/order_program.h"
#include "core/shell/session.h"

class QComboBox;
class QLineEdit;

namespace durafin::app {

class TForm_wt : public QWidget {
    Q_OBJECT
public:
    explicit TForm_wt(shell::Session& session, QWidget* parent = nullptr);

    shell::OrderPrograms& programs() { return programs_; }

    // "软件链接": starts the chosen program in its own folder with no arguments; a missing
    // program shows its message and then this window.
    void start_program();
    // A file picked in the chooser of "改路径及程序".
    void program_chosen(const QString& file);

public slots:
    void choose(int index);  // the drop-down
    void change_program();   // "改路径及程序"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
    void save_edits();

    shell::Session& session_;
    shell::OrderPrograms programs_;
    QComboBox* list_ = nullptr;
    QLineEdit *wtrj_ = nullptr, *path_ = nullptr, *name_ = nullptr;
    std::int64_t row_ = 0;  // the row the boxes show
};

}  // namespace durafin::app
