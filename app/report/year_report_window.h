// The yearly report window (TForm_year_report, "年度收益报告"): a year and an account (or all
// of them) chosen, the core's yearly report shown as its printed lines, which the window
// prints or saves as text.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "core/shell/session.h"

class QComboBox;
class QPlainTextEdit;
class QSpinBox;

namespace durafin::app {

class TForm_year_report : public QWidget {
    Q_OBJECT
public:
    explicit TForm_year_report(shell::Session& session, QWidget* parent = nullptr);

    QSpinBox* year_box() const { return year_; }
    QComboBox* account_list() const { return account_; }
    QString text() const;

public slots:
    void make_report();  // "计算": the report of the year and account chosen
    void print();        // "打印": the print dialog, then the report
    void save();         // "保存文本": a file dialog, then the report as UTF-8 text

private:
    shell::Session& session_;
    std::vector<std::string> lines_;
    QSpinBox* year_ = nullptr;
    QComboBox* account_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
};

}  // namespace durafin::app
