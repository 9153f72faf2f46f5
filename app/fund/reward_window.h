// The referral reward window (TForm_reward) for a withdrawal row of the fund ledger: the
// investor, the amount, the commission the withdrawal left in the fund and the introducer's
// reward. It only shows them; "确定" is disabled when the address book lacks the investor
// or the introducer.
#pragma once

#include <QDialog>

#include "core/fund/commission.h"

class QLabel;
class QPushButton;

namespace durafin::app {

class TForm_reward : public QDialog {
    Q_OBJECT
public:
    TForm_reward(const fund::Reward& reward, QWidget* parent = nullptr);

    QString figure(const char* name) const;
    QPushButton* confirm() const { return confirm_; }

private:
    QPushButton* confirm_ = nullptr;
};

}  // namespace durafin::app
