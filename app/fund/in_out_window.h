// The cash entry window (TForm_in_out, "注:进出资数据输入窗口") over the investor and record
// chosen in the fund management window: the fields of the entry, the withdrawal choice, the
// figures shown on opening, and "确定", which records the payment, settles a withdrawal and
// moves the account's cash. Until the management window hosts it, any window can open it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "core/fund/in_out_form.h"
#include "core/shell/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace durafin::app {

class TForm_in_out : public QDialog {
    Q_OBJECT
public:
    TForm_in_out(shell::Session& session, const std::string& pycode, std::int64_t record, QWidget* parent = nullptr);

    fund::InOutForm& form() { return *form_; }
    QLineEdit* edit(const char* name) const;
    QString figure(const char* name) const;

signals:
    // A payment was recorded (a withdrawal already settled): the management window shows
    // all rows after a withdrawal.
    void recorded(std::int64_t row_id, bool withdrawal);

public slots:
    void confirm();    // "确定"
    void show_help();  // "帮助"
    void choose_all(bool all);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_fields();
    void take_fields();
    void fill_accounts();

    shell::Session& session_;
    std::unique_ptr<fund::InOutForm> form_;
    QComboBox* broker_ = nullptr;
    QComboBox* account_ = nullptr;
    QLabel* broker_name_ = nullptr;
    QLabel* available_ = nullptr;
    QRadioButton* one_ = nullptr;
};

}  // namespace durafin::app
