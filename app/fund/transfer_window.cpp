/*
 * Builds and drives the transfer window: a transfer group and a deposit group, each with its own
 * "确定" and "帮助", working through a fund::Transfers and a fund::TransferForm made from the session.
 * On each show the program causes, the form is refreshed and the five pickers are refilled from
 * its accounts, investors and types, with nothing chosen. Each "确定" slot copies the boxes and
 * picks into the form, runs it under run_command and emits changed() only when nothing was thrown.
 * A thrown error goes to the prompter, while a Stopped ends quietly.
 */
#include "app/fund/transfer_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"

namespace durafin::app {

// transfers_ is declared before form_, so it is already constructed when form_ is given it here.
TForm_move::TForm_move(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      transfers_(session.db(), session.fund(), session.lookups(), session.prompter(), session.clock()),
      form_(transfers_, session.db()) {
    setObjectName("TForm_move");
    set_help_topic(this, "fund_in_out");
    setWindowTitle("资金转帐");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_transfer());
    layout->addWidget(build_deposit());
    auto* back = named_button("返回", "back");
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(back, 0, Qt::AlignRight);
    // The pickers grow with their longest item instead of cutting account and investor names.
    for (QComboBox* picker : {from_, to_, investor_, account_, type_})
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
}

QWidget* TForm_move::build_transfer() {
    auto* group = new QGroupBox("资金转帐操作");
    auto* g = new QGridLayout(group);
    from_ = named_list("from");
    to_ = named_list("to");
    amount_ = named_box("amount", "1000");
    note_ = named_box("note");
    g->addWidget(new QLabel("从帐户"), 0, 0);
    g->addWidget(from_, 0, 1);
    g->addWidget(new QLabel("转移资金"), 0, 2);
    g->addWidget(amount_, 0, 3);
    g->addWidget(new QLabel("元到帐户"), 0, 4);
    g->addWidget(to_, 0, 5);
    g->addWidget(new QLabel("注释"), 1, 0);
    g->addWidget(note_, 1, 1, 1, 3);
    auto* ok = named_button("确定", "transfer_ok");
    auto* help = named_button("帮助", "transfer_help");
    connect(ok, &QPushButton::clicked, this, &TForm_move::transfer);
    // Both help buttons only show fixed texts from the fund module through the prompter.
    connect(help, &QPushButton::clicked, this, [this] { session_.prompter().inform(fund::kTransferHelp); });
    g->addWidget(ok, 1, 4);
    g->addWidget(help, 1, 5);
    return group;
}

QWidget* TForm_move::build_deposit() {
    auto* group = new QGroupBox("个人投资撤资操作（撤资时暂不做平仓处理，易于恢复）：");
    auto* g = new QGridLayout(group);
    investor_ = named_list("investor");
    pycode_ = named_box("pycode");
    name_ = named_box("name");
    account_ = named_list("account");
    qsdm_ = named_box("qsdm");
    deposit_amount_ = named_box("deposit_amount", "1000");
    type_ = named_list("type");
    deposit_note_ = named_box("deposit_note");
    // Picking an investor lets the form fill its deposit code and name, which are copied into the
    // two boxes. The user may still edit them, and deposit() reads the boxes, not the pick.
    connect(investor_, &QComboBox::activated, this, [this](int i) {
        form_.choose_investor(static_cast<size_t>(i));
        pycode_->setText(QString::fromStdString(form_.deposit.pycode));
        name_->setText(QString::fromStdString(form_.deposit.name));
    });
    // Likewise, the account pick fills the broker code box, but deposit() takes the account itself
    // from the pick through account_of.
    connect(account_, &QComboBox::activated, this, [this](int i) {
        form_.choose_deposit_account(static_cast<size_t>(i));
        qsdm_->setText(QString::fromStdString(form_.deposit.account.qsdm));
    });
    g->addWidget(new QLabel("投资人代码"), 0, 0);
    g->addWidget(investor_, 0, 1);
    g->addWidget(pycode_, 0, 2);
    g->addWidget(new QLabel("姓名"), 0, 3);
    g->addWidget(name_, 0, 4);
    g->addWidget(new QLabel("投入帐户"), 1, 0);
    g->addWidget(account_, 1, 1);
    g->addWidget(new QLabel("券商代码"), 1, 3);
    g->addWidget(qsdm_, 1, 4);
    g->addWidget(new QLabel("转移数量(元)"), 2, 0);
    g->addWidget(deposit_amount_, 2, 1);
    g->addWidget(new QLabel("投资类型"), 2, 3);
    g->addWidget(type_, 2, 4);
    g->addWidget(new QLabel("注释"), 3, 0);
    g->addWidget(deposit_note_, 3, 1, 1, 2);
    auto* ok = named_button("确定", "deposit_ok");
    auto* help = named_button("帮助", "deposit_help");
    connect(ok, &QPushButton::clicked, this, &TForm_move::deposit);
    connect(help, &QPushButton::clicked, this, [this] { session_.prompter().inform(fund::kDepositHelp); });
    g->addWidget(ok, 3, 3);
    g->addWidget(help, 3, 4);
    return group;
}

void TForm_move::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) fill_lists();
}

// Accounts show their number and broker code; investors their code and name; types their
// code and note. Nothing is chosen until the user picks.
void TForm_move::fill_lists() {
    // If the refresh throws, it is reported and the pickers keep their previous items and picks.
    if (!run_command(session_.prompter(), [&] { form_.refresh(); })) return;
    for (QComboBox* c : {from_, to_, account_, investor_, type_}) c->clear();
    for (const fund::FundAccount& a : form_.accounts)
        for (QComboBox* c : {from_, to_, account_}) c->addItem(QString::fromStdString(a.zjzh + "  " + a.qsdm));
    for (const fund::Investor& i : form_.investors)
        investor_->addItem(QString::fromStdString(i.pycode + "  " + i.name));
    for (const fund::InvestmentType& t : form_.types)
        type_->addItem(QString::fromStdString(t.xabc + ";" + t.note), QString::fromStdString(t.xabc));
    for (QComboBox* c : {from_, to_, account_, investor_, type_}) c->setCurrentIndex(-1);
}

fund::FundAccount TForm_move::account_of(const QComboBox* list) const {
    const int i = list->currentIndex();
    // No pick (index -1), or an index beyond form_.accounts, gives a default-constructed
    // FundAccount instead of an out-of-range read.
    return i < 0 || static_cast<size_t>(i) >= form_.accounts.size() ? fund::FundAccount{}
                                                                    : form_.accounts[static_cast<size_t>(i)];
}

void TForm_move::transfer() {
    form_.from = account_of(from_);
    form_.to = account_of(to_);
    // Amount and note go to the form as raw text.
    form_.amount = amount_->text().toStdString();
    form_.note = note_->text().toStdString();
    if (run_command(session_.prompter(), [&] { form_.run_transfer(); })) emit changed();
}

void TForm_move::deposit() {
    form_.deposit.pycode = pycode_->text().toStdString();
    form_.deposit.name = name_->text().toStdString();
    form_.deposit.account = account_of(account_);
    form_.deposit.amount = deposit_amount_->text().toStdString();
    // With no type picked, currentData is invalid and toString gives an empty code.
    form_.deposit.xabc = type_->currentData().toString().toStdString();
    form_.deposit.note = deposit_note_->text().toStdString();
    // changed() fires only when run_deposit returns normally, and lets the main window re-run its
    // lists.
    if (run_command(session_.prompter(), [&] { form_.run_deposit(); })) emit changed();
}

}  // namespace durafin::app
