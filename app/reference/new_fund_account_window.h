// The new fund account window ("新建资金帐户"): a broker, an account number, its opening
// cash and its currency, created together as the account's currency row and cash row.
// Opened from the holdings editor; it goes when closed.
#pragma once

#include <QWidget>

#include "core/shell/session.h"

class QComboBox;
class QLineEdit;

namespace durafin::app {

class TForm_xjzh : public QWidget {
    Q_OBJECT
public:
    explicit TForm_xjzh(shell::Session& session, QWidget* parent = nullptr);

public slots:
    void choose_broker(int index);  // the broker-code drop-down
    void create();                  // "确定"

signals:
    void created();                      // an account was created: its cash row is in the holdings
    void currency_settings_requested();  // "新定义": the settings window on its currency page

private:
    void build();
    QComboBox* brokers();
    QComboBox* currencies();

    shell::Session& session_;
    QComboBox* broker_list_ = nullptr;
    QLineEdit* qsdm_ = nullptr;
    QLineEdit* qs_ = nullptr;
    QLineEdit* zjzh_ = nullptr;
    QLineEdit* cash_ = nullptr;
    QComboBox* currency_ = nullptr;
};

}  // namespace durafin::app
