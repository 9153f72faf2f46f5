// The transfer window (TForm_move, "资金转帐"): money between the fund accounts of the
// managed account, and an investor's deposit or withdrawal straight into an account's cash.
// Created once by the main window and shown again; its lists are read afresh on each show.
#pragma once

#include <QWidget>

#include "core/fund/transfers.h"
#include "core/shell/session.h"

class QComboBox;
class QLineEdit;

namespace durafin::app {

class TForm_move : public QWidget {
    Q_OBJECT
public:
    explicit TForm_move(shell::Session& session, QWidget* parent = nullptr);

    fund::TransferForm& form() { return form_; }

public slots:
    void transfer();  // "资金转帐操作"'s "确定"
    void deposit();   // "个人投资撤资操作"'s "确定"

signals:
    void changed();  // cash rows moved: the main window re-runs its lists

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_transfer();
    QWidget* build_deposit();
    void fill_lists();
    fund::FundAccount account_of(const QComboBox* list) const;

    shell::Session& session_;
    fund::Transfers transfers_;
    fund::TransferForm form_;
    QComboBox *from_ = nullptr, *to_ = nullptr, *investor_ = nullptr, *account_ = nullptr, *type_ = nullptr;
    QLineEdit *amount_ = nullptr, *note_ = nullptr, *pycode_ = nullptr, *name_ = nullptr, *qsdm_ = nullptr,
              *deposit_amount_ = nullptr, *deposit_note_ = nullptr;
};

}  // namespace durafin::app
