/*
 * Creates a fund account from a modal window. The broker drop-down is filled from the "qs" table
 * and the currency drop-down from the "bi" table. Picking a broker fills the code box and looks up
 * the broker's name into the name box. Both stay editable. "确定" packs the five typed values into a
 * reference::NewFundAccount and passes it to create_fund_account. created is emitted only when
 * that succeeds. The window stays open so another account can be entered, and "新定义" only emits
 * currency_settings_requested.
 */
#include "app/reference/new_fund_account_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/gui_prompter.h"
#include "app/models/table_model.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/reference/fund_accounts.h"
#include "core/tables/rows.h"

namespace durafin::app {

namespace {

constexpr const char* kNote =
    "注意：也可以在持仓编辑窗口通过复制和修改记录建立新的资金帐户和股东帐户；股东帐户不必单独建立，"
    "在买卖记录处理窗口输入股东代码后，系统便有了股东帐户信息。";

}  // namespace

TForm_xjzh::TForm_xjzh(shell::Session& session, QWidget* parent) : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm_xjzh");
    set_help_topic(this, "mystocks");
    setAttribute(Qt::WA_DeleteOnClose);
    // Application modal, so the holdings editor that opened it stays blocked until it closes.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle("新建资金帐户");
    build();
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
}

// A drop-down of the broker codes of the broker table, none chosen.
QComboBox* TForm_xjzh::brokers() {
    auto* list = new QComboBox;
    list->setObjectName("broker_list");
    run_command(session_.prompter(), [&] {
        // Each broker row's Qsdm becomes one item. A failed read is reported through the prompter.
        for (const tables::Record& r : session_.db().select(tables::table_def("qs")))
            list->addItem(QString::fromStdString(r.text("Qsdm")));
    });
    // No item starts chosen, so the code box starts empty rather than holding the first broker.
    list->setCurrentIndex(-1);
    // activated fires only on a user's choice, including re-picking the same item. The
    // setCurrentIndex(-1) above does not fill the boxes.
    connect(list, &QComboBox::activated, this, &TForm_xjzh::choose_broker);
    return list;
}

// A drop-down of the currencies, code and name, none chosen; the code is the item's data.
QComboBox* TForm_xjzh::currencies() {
    auto* list = new QComboBox;
    list->setObjectName("currency");
    run_command(session_.prompter(), [&] {
        for (const tables::Record& r : session_.db().select(tables::table_def("bi")))
            list->addItem(QString::fromStdString(r.text("Code") + "  " + r.text("Name")),
                          QString::fromStdString(r.text("Code")));
    });
    list->setCurrentIndex(-1);
    return list;
}

void TForm_xjzh::build() {
    broker_list_ = brokers();
    qsdm_ = named_box("qsdm");
    qs_ = named_box("qs");
    zjzh_ = named_box("zjzh");
    // The code, name and account boxes each stop at the width of the matching QSDM, QS and ZJZH
    // field in the Tr2Row table, so typed text cannot overrun its field.
    for (auto [box, field] : {std::pair{qsdm_, "QSDM"}, {qs_, "QS"}, {zjzh_, "ZJZH"}})
        stop_at_width(*box, tables::Tr2Row::def(), field);
    // The opening cash starts at "0" and is passed on as text; create_fund_account reads it.
    cash_ = named_box("cash", "0");
    currency_ = currencies();

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("券商代码"), 0, 0);
    fields->addWidget(broker_list_, 0, 1);
    fields->addWidget(qsdm_, 0, 2);
    fields->addWidget(new QLabel("券商"), 1, 0);
    fields->addWidget(qs_, 1, 1, 1, 2);
    fields->addWidget(new QLabel("资金帐户"), 2, 0);
    fields->addWidget(zjzh_, 2, 1, 1, 2);
    fields->addWidget(new QLabel("现金数量"), 3, 0);
    fields->addWidget(cash_, 3, 1, 1, 2);
    fields->addWidget(new QLabel("货币"), 4, 0);
    fields->addWidget(currency_, 4, 1);
    auto* define = new QPushButton("新定义");
    define->setObjectName("define_currency");
    // Only emits currency_settings_requested; opening the settings window is left to whoever
    // listens.
    connect(define, &QPushButton::clicked, this, &TForm_xjzh::currency_settings_requested);
    fields->addWidget(define, 4, 2);

    auto* note = new QLabel(kNote);
    note->setWordWrap(true);

    auto* ok = new QPushButton("确定");
    ok->setObjectName("ok");
    connect(ok, &QPushButton::clicked, this, &TForm_xjzh::create);
    auto* close = new QPushButton("关闭");
    close->setObjectName("close");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(400, 260);
}

void TForm_xjzh::choose_broker(int index) {
    // Guards against the -1 index a combo box reports when nothing is chosen.
    if (index < 0) return;
    const std::string qsdm = broker_list_->itemText(index).toStdString();
    qsdm_->setText(QString::fromStdString(qsdm));
    // The code is set before the lookup, so if looking up the broker's name fails, the code box is
    // still filled and the name box keeps its old text.
    run_command(session_.prompter(),
                [&] { qs_->setText(QString::fromStdString(session_.lookups().qsdm_to_qs(qsdm))); });
}

void TForm_xjzh::create() {
    // With no currency chosen, currentData() is an invalid QVariant and its toString() is an empty
    // string, which is then passed on as the currency code.
    reference::NewFundAccount account{qsdm_->text().toStdString(), qs_->text().toStdString(),
                                      zjzh_->text().toStdString(), cash_->text().toStdString(),
                                      currency_->currentData().toString().toStdString()};
    // The boxes are not cleared after success, so a second account for the same broker needs only
    // its account number changed.
    if (run_command(session_.prompter(), [&] {
            reference::create_fund_account(session_.db(), session_.lookups(), session_.prompter(), account);
        }))
        emit created();
}

}  // namespace durafin::app
