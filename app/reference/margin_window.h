// The futures margin calculator (TForm_bzj, "期货保证金计算"), always on top: the margin ratio
// of a security type from its margin per lot, the units of a lot and a market price,
// stored into the type on "确定退出".
#pragma once

#include <QWidget>

#include "core/reference/margin.h"
#include "core/shell/session.h"

class QLineEdit;
class QSpinBox;

namespace durafin::app {

class TForm_bzj : public QWidget {
    Q_OBJECT
public:
    TForm_bzj(shell::Session& session, std::string lx, QWidget* parent = nullptr);

    reference::MarginForm& form() { return form_; }

public slots:
    void calculate();  // "计算"
    void store();      // "确定退出"

signals:
    void stored();  // the type's margin ratio changed

private:
    void read_inputs();

    shell::Session& session_;
    std::string lx_;
    reference::MarginForm form_;
    QSpinBox *per_lot_ = nullptr, *units_ = nullptr, *price_ = nullptr;
    QLineEdit* ratio_ = nullptr;
};

// Opens the calculator for the security type `lx` (a types row); it goes when closed.
TForm_bzj* open_margin_calculator(shell::Session& session, const std::string& lx, QWidget* parent = nullptr);

}  // namespace durafin::app
