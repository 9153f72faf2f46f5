// The password window (TForm_kl, "改口令窗口"): the logged-in account's new password, typed
// twice. A changed password ends the session: the main window closes and the login window
// is in front.
#pragma once

#include <QWidget>

#include "core/shell/session.h"

class QLineEdit;

namespace durafin::app {

class TForm_kl : public QWidget {
    Q_OBJECT
public:
    explicit TForm_kl(shell::Session& session, QWidget* parent = nullptr);

public slots:
    void confirm();  // "确认新口令"

signals:
    void password_changed();

private:
    shell::Session& session_;
    QLineEdit *old_ = nullptr, *new_ = nullptr, *again_ = nullptr;
};

}  // namespace durafin::app
