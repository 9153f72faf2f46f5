/*
 * Builds the futures margin calculator window and drives a reference::MarginForm from it. The
 * constructor has the form load the chosen type, then builds its spin boxes and ratio box from the
 * values the form holds. Each button copies every box into the form with read_inputs before the
 * form calculates or stores. A failing step is handed to run_command and leaves the window as it
 * is. The window deletes itself on close, so open_margin_calculator returns a pointer that is only
 * good until the user closes it.
 */
#include "app/reference/margin_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"

namespace durafin::app {

namespace {

// A whole-number box from 0 up to the int maximum. Its arrows move it by `step`, which is 10 for
// the margin per lot.
QSpinBox* whole(const char* name, int value, int step = 1) {
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(0, std::numeric_limits<int>::max());
    spin->setValue(value);
    spin->setSingleStep(step);
    return spin;
}

}  // namespace

TForm_bzj::TForm_bzj(shell::Session& session, std::string lx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      session_(session),
      lx_(std::move(lx)),
      form_(session.db(), session.prompter()) {
    setObjectName("TForm_bzj");
    set_help_topic(this, "buysell");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(reference::kMarginCaption);
    // Runs before the boxes are built because they take their starting values from form_. When it
    // fails, its message goes to the prompter and the boxes show whatever form_ still holds.
    run_command(session_.prompter(), [&] { form_.show_type(lx_); });
    per_lot_ = whole("per_lot", static_cast<int>(form_.per_lot), 10);
    units_ = whole("units", static_cast<int>(form_.units));
    price_ = whole("price", static_cast<int>(form_.price));
    ratio_ = named_box("ratio", QString::fromStdString(form_.ratio));
    auto* type = named_box("type", QString::fromStdString(form_.type_label));
    // Shown for reference only; read_inputs never reads it back.
    type->setEnabled(false);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel("你选中的期货类型和类型码是"), 0, 0);
    g->addWidget(type, 0, 1);
    g->addWidget(new QLabel("每手保证金金额"), 1, 0);
    g->addWidget(per_lot_, 1, 1);
    g->addWidget(new QLabel("每手包含交易单位数量"), 2, 0);
    g->addWidget(units_, 2, 1);
    g->addWidget(new QLabel("比如吨;对于期货指数表示每点(市价变化1时)盈亏金额"), 2, 2);
    g->addWidget(new QLabel("市价(单位交易额):"), 3, 0);
    g->addWidget(price_, 3, 1);
    g->addWidget(new QLabel("元(价格无须很准确)"), 3, 2);
    g->addWidget(new QLabel("保证金比率＝(每手保证金/每手交易单位数量)/市价＝"), 4, 0);
    g->addWidget(ratio_, 4, 1);

    auto* buttons = new QHBoxLayout;
    add_command(buttons, "计算", "calculate", this, &TForm_bzj::calculate);
    add_command(buttons, "确定退出", "store", this, &TForm_bzj::store);
    add_command(buttons, "放弃退出", "cancel", this, &QWidget::close);
    add_command(buttons, "帮助", "help", this, [this] { session_.prompter().inform(reference::kMarginHelp); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped_label(reference::kMarginNote));
    layout->addLayout(g);
    layout->addLayout(buttons);
    resize(760, 240);
}

// Copies every box into form_ so that calculating and storing both work on what is on screen. The
// ratio is copied as text, just as the user typed it.
void TForm_bzj::read_inputs() {
    form_.per_lot = per_lot_->value();
    form_.units = units_->value();
    form_.price = price_->value();
    form_.ratio = ratio_->text().toStdString();
}

void TForm_bzj::calculate() {
    read_inputs();
    // The ratio box is overwritten only when calculating succeeded; on failure it keeps the text
    // the user typed.
    if (run_command(session_.prompter(), [&] { form_.calculate(); }))
        ratio_->setText(QString::fromStdString(form_.ratio));
}

void TForm_bzj::store() {
    read_inputs();
    // A failed store keeps the window open and emits nothing, so listeners do not reload.
    if (!run_command(session_.prompter(), [&] { form_.store(lx_); })) return;
    // Emitted before close(), because closing deletes the window.
    emit stored();
    close();
}

TForm_bzj* open_margin_calculator(shell::Session& session, const std::string& lx, QWidget* parent) {
    auto* w = new TForm_bzj(session, lx, parent);
    w->show();
    w->raise();
    return w;
}

}  // namespace durafin::app
