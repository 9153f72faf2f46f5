/*
 * Dialog for entering one cash movement into the fund, driven by a fund::InOutForm that holds the
 * entry's values and does the work. Every user action follows the same round trip: take_fields
 * copies the edits into the form, the form acts (broker change, date left, type set, withdrawal
 * choice, confirm), and show_fields writes the form's values back into the widgets. The form keeps
 * the broker code itself, so take_fields never reads the broker list. The three figures are read
 * once when the dialog is built and are not refreshed. A successful confirm emits recorded and
 * closes the dialog as accepted.
 */
#include "app/fund/in_out_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "core/common/display.h"
#include "core/common/numbers.h"

namespace durafin::app {

TForm_in_out::TForm_in_out(shell::Session& session, const std::string& pycode, std::int64_t record, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName("TForm_in_out");
    set_help_topic(this, "fund_in_out");
    setWindowTitle("注:进出资数据输入窗口");
    // The form is built before any widget, because show_fields and the broker list below read from
    // it.
    form_ = std::make_unique<fund::InOutForm>(session.db(), session.prompter(), session.clock(), session.fund(), pycode,
                                              record);
    auto* fields = new QFormLayout;
    // Each edit gets an object name, which edit() later uses to find it again.
    auto line = [&](const char* caption, const char* name) {
        QLineEdit* e = named_box(name);
        fields->addRow(caption, e);
        return e;
    };
    line("投资人代码", "pycode");
    line("姓名", "name");
    broker_ = named_list("qsdm");
    // Each entry shows "code;account" but carries only the broker code as its data, which
    // show_fields matches with findData.
    for (const auto& [qsdm, zjzh] : form_->brokers()) broker_->addItem(q(qsdm + ";" + zjzh), q(qsdm));
    fields->addRow("券商代码", broker_);
    broker_name_ = named_label("qs");
    fields->addRow("券商", broker_name_);
    account_ = named_list("zjzh");
    fields->addRow("资金帐号", account_);
    // The filter catches double clicks on the date; see eventFilter.
    line("投入日期", "date")->installEventFilter(this);
    line("投资类型", "xabc");
    line("投入资金(元)", "amount");
    available_ = named_label("available");
    fields->addRow("可取日期", available_);

    auto* choice = new QGroupBox("撤资数量");
    auto* choice_layout = new QHBoxLayout(choice);
    one_ = new QRadioButton("指定一笔");
    one_->setObjectName("one");
    one_->setChecked(true);
    auto* all = new QRadioButton("所有资金");
    all->setObjectName("all");
    choice_layout->addWidget(one_);
    choice_layout->addWidget(all);
    // toggled fires both when "all" is checked and when it is unchecked because "one" was chosen,
    // so choose_all receives both directions.
    connect(all, &QRadioButton::toggled, this, &TForm_in_out::choose_all);

    const fund::CashFigures& f = form_->figures();
    auto* figures = new QFormLayout;
    figures->addRow("当前总可取资金(元):", named_label("current", q(show_money(f.current))));
    figures->addRow("到期总可取资金(元):", named_label("maturity", q(show_money(f.maturity))));
    figures->addRow(q(f.units_label), named_label("units", q(show_quantity(f.units))));

    auto* ok = new QPushButton("确定");
    ok->setObjectName("confirm");
    auto* quit = new QPushButton("退出");
    quit->setObjectName("quit");
    auto* help = new QPushButton("帮助");
    help->setObjectName("help");
    connect(ok, &QPushButton::clicked, this, &TForm_in_out::confirm);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &TForm_in_out::show_help);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("注意: 如母窗口管理人数据与此窗口不同,则以此窗口数据为准"));
    layout->addLayout(fields);
    layout->addWidget(new QLabel("负数表示撤资"));
    layout->addWidget(choice);
    layout->addLayout(figures);
    layout->addLayout(buttons);

    // The widgets are filled before the edit handlers are connected.
    show_fields();
    // activated fires only on a user choice, so the setCurrentIndex call in show_fields does not
    // re-enter this handler.
    connect(broker_, &QComboBox::activated, this, [this] {
        take_fields();
        form_->set_broker(trimmed(broker_->currentData().toString()));
        show_fields();
    });
    connect(edit("date"), &QLineEdit::editingFinished, this, [this] {
        take_fields();
        form_->leave_date();
        show_fields();
    });
    connect(edit("xabc"), &QLineEdit::editingFinished, this, [this] {
        take_fields();
        form_->set_type(form_->xabc);
        show_fields();
    });
}

// Looks the edit up by the object name set in the constructor; an unknown name gives null.
QLineEdit* TForm_in_out::edit(const char* name) const { return findChild<QLineEdit*>(name); }

QString TForm_in_out::figure(const char* name) const {
    auto* l = findChild<QLabel*>(name);
    // An unknown name gives an empty string rather than a crash.
    return l ? l->text() : QString();
}

// The list is rebuilt from the accounts of the form's current broker, then set to the form's
// account if the list contains it.
void TForm_in_out::fill_accounts() {
    account_->clear();
    for (const std::string& a : form_->accounts(form_->qsdm)) account_->addItem(q(a));
    account_->setCurrentText(q(form_->zjzh));
}

void TForm_in_out::show_fields() {
    const fund::InOutForm& f = *form_;
    edit("pycode")->setText(q(f.pycode));
    edit("name")->setText(q(f.name));
    edit("date")->setText(q(f.date));
    edit("xabc")->setText(q(f.xabc));
    edit("amount")->setText(q(f.amount));
    // The index is changed only when the form's broker is in the list and differs from the current
    // entry.
    const int at = broker_->findData(q(f.qsdm));
    if (at >= 0 && broker_->currentData().toString() != q(f.qsdm)) broker_->setCurrentIndex(at);
    // An empty broker code leaves the broker's name blank instead of looking it up.
    broker_name_->setText(f.qsdm.empty() ? QString() : q(session_.lookups().qsdm_to_qs(f.qsdm)));
    fill_accounts();
    available_->setText(q(f.available));
}

void TForm_in_out::take_fields() {
    fund::InOutForm& f = *form_;
    f.pycode = trimmed(edit("pycode")->text());
    f.name = trimmed(edit("name")->text());
    f.date = trimmed(edit("date")->text());
    f.xabc = trimmed(edit("xabc")->text());
    f.amount = trimmed(edit("amount")->text());
    // The broker is not read here; set_broker stores it in the form when the list is used.
    f.zjzh = trimmed(account_->currentText());
}

void TForm_in_out::choose_all(bool all) {
    take_fields();
    form_->choose(all ? fund::Withdraw::All : fund::Withdraw::One);
    // Only the amount is redisplayed, because choosing between one payment and all funds changes
    // only that field.
    edit("amount")->setText(q(form_->amount));
}

// A double click on the date: today, and the available date from it.
bool TForm_in_out::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit("date") && event->type() == QEvent::MouseButtonDblClick) {
        take_fields();
        form_->reset_date();
        show_fields();
        // Returning true consumes the double click, so the line edit never handles it as a word
        // selection.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_in_out::confirm() {
    take_fields();
    std::optional<std::int64_t> id;
    // The dialog stays open when the command fails or the form returns no id.
    if (!run_command(session_.prompter(), [&] { id = form_->confirm(); }) || !id) return;
    // A negative amount is a withdrawal, so for example "-5000" reports true. The amount is read
    // after the form's confirm, so any value it set there counts. The signal is sent before
    // accept, while the dialog still exists.
    emit recorded(*id, parse_number(form_->amount) < 0);
    accept();
}

void TForm_in_out::show_help() {
    show_help_topic(this, session_.prompter(), session_.installation_dir(), "fund_in_out");
}

}  // namespace durafin::app
