// The commission statistics window (TForm_tb, "提成统计"): for every investment settled since
// a start date, the commission at the standard rate and the insurance the types charged
// beyond it; the lower grid lists the ledger rows of the selected serial. Its rate box is
// the standard rate the commission search uses.
#pragma once

#include <QDialog>

#include "app/models/query_model.h"
#include "core/fund/commission_form.h"
#include "core/shell/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace durafin::app {

class TForm_tb : public QDialog {
    Q_OBJECT
public:
    TForm_tb(shell::Session& session, fund::CommissionForm& form, QWidget* parent = nullptr);

    std::string rate_text() const;
    QLineEdit* rate_box() const { return rate_; }
    QComboBox* year_box() const { return year_; }
    QComboBox* month_day_box() const { return month_day_; }
    QTableView* upper() const { return upper_; }
    QTableView* lower() const { return lower_; }
    QString totals_text() const;

public slots:
    void show_settled();  // "显示已经撤资"
    void show_help();     // "帮助"

private:
    void show_serial(int view_row);

    shell::Session& session_;
    fund::CommissionForm& form_;
    QLineEdit* rate_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* month_day_ = nullptr;
    QLabel* totals_ = nullptr;
    QTableView* upper_ = nullptr;
    QTableView* lower_ = nullptr;
    QueryModel upper_model_, lower_model_;
};

}  // namespace durafin::app
