/*
 * Builds the manual order window as a view over a ledger::OrderForm held in form_. read_boxes
 * copies the boxes and pickers into form_.fields, a form method runs (usually inside run_command),
 * and show_form copies fields, labels and enabled states back. Most handlers keep that read, act,
 * show order, so the form works on what the user sees and the window shows what the form decided.
 * refresh runs on each show made by the program and refills the broker list and the form's
 * figures. buy, sell and cancel close the window only when they run to their end, confirm always
 * closes it, and closing recalculates the holdings and emits closed().
 */
#include "app/ledger/order_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/gui_prompter.h"
#include "app/models/table_model.h"
#include "app/reference/stock_code_window.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/picker.h"
#include "app/widgets/placement.h"
#include "app/widgets/window_habits.h"
#include "core/common/numbers.h"
#include "core/tables/rows.h"

namespace durafin::app {

using ledger::OrderMode;

namespace {

constexpr const char* kToggleHint = "改变缺省的记录操作选择";
// Button ids of the side group; show_form maps form_.long_side() to them and choose_side maps them
// back.
constexpr int kShortChoice = 0;  // "卖空(只适合期货)"
constexpr int kLongChoice = 1;   // "做多"

// Changes a box only when its text differs, so that typing keeps its cursor.
void set_text(QLineEdit* edit, const std::string& text) {
    if (edit->text() != q(text)) edit->setText(q(text));
}

void set_edit_text(QComboBox* combo, const std::string& text) { show_in_picker(combo, q(text)); }

// Refills a picker's list while keeping the text it showed; the blocker silences the combo's
// signals during clear and addItem.
void set_items(QComboBox* combo, const std::vector<std::string>& items) {
    QSignalBlocker quiet(combo);
    QString text = combo->currentText();
    combo->clear();
    for (const std::string& item : items) combo->addItem(q(item));
    show_in_picker(combo, text);
}

}  // namespace

// The window stays on top of other windows. stock_codes may be null, in which case no connection
// is made and query returns at once.
TForm_chuli::TForm_chuli(shell::Session& session, TForm_gpdm* stock_codes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      session_(session),
      form_(session.orders(), session.holdings(), session.stocks(), session.clock()),
      stock_codes_(stock_codes) {
    setObjectName("TForm_chuli");
    set_help_topic(this, "buysell");
    setWindowTitle("手工委托处理窗口");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_fields());
    layout->addWidget(build_buttons());
    if (stock_codes_) connect(stock_codes_, &TForm_gpdm::chosen, this, &TForm_chuli::stock_chosen);
    // The window starts with the form's initial fields and enabled states.
    show_form();
    remember_layout(this, Remember::Everything);  // its place is set each time it opens
    close_on_escape(this);
}

TForm_chuli::~TForm_chuli() = default;

QWidget* TForm_chuli::build_fields() {
    broker_ = named_picker("qsdm");
    account_ = named_picker("zjzh");
    gddm_ = named_picker("gddm");
    // activated is emitted only on user choices, so set_items refills do not run the choice
    // handlers again.
    connect(broker_, &QComboBox::activated, this, &TForm_chuli::choose_broker);
    connect(account_, &QComboBox::activated, this, &TForm_chuli::choose_account);
    wth_ = named_box("wth");
    trade_date_ = named_box("trade_date");
    code_ = named_box("code");
    price_ = named_box("price");
    quantity_ = named_box("quantity");
    lx_ = named_box("lx");
    // The WTH, CODE and LX boxes are each tied by stop_at_width to their field in the Tr2Row
    // definition.
    for (auto [box, field] : {std::pair{wth_, "WTH"}, {code_, "CODE"}, {lx_, "LX"}})
        stop_at_width(*box, tables::Tr2Row::def(), field);
    // Double-clicking either box puts the form back into new-order mode; see eventFilter.
    wth_->installEventFilter(this);
    code_->installEventFilter(this);
    // textEdited, not textChanged, so show_form's setText calls do not feed back into code_typed
    // or price_typed.
    connect(code_, &QLineEdit::textEdited, this, &TForm_chuli::code_typed);
    connect(price_, &QLineEdit::textEdited, this, &TForm_chuli::price_typed);

    types_ = new QComboBox;
    types_->setObjectName("types");
    // Each type shows as its LX and name, with the LX as item data, which choose_type passes on
    // and show_form searches by.
    run_command(session_.prompter(), [&] {
        for (const ledger::TypeChoice& t : form_.types()) types_->addItem(q(t.lx + "  " + t.lxm), q(t.lx));
    });
    // No type is chosen until show_form finds the form's LX among the items.
    types_->setCurrentIndex(-1);
    connect(types_, &QComboBox::activated, this, &TForm_chuli::choose_type);

    query_ = new QPushButton("查询");
    query_->setObjectName("query");
    connect(query_, &QPushButton::clicked, this, &TForm_chuli::query);

    qs_label_ = named_label("qs_label");
    name_label_ = named_label("name_label");
    funds_label_ = named_label("funds_label");
    buyable_label_ = named_label("buyable_label");
    margin_label_ = named_label("margin_label");
    currency_label_ = named_label("currency_label");
    rate_label_ = named_label("rate_label");

    auto* side_box = new QGroupBox;
    auto* side_layout = new QHBoxLayout(side_box);
    side_layout->setContentsMargins(6, 2, 6, 2);
    side_ = new QButtonGroup(side_box);
    const std::pair<int, const char*> sides[] = {{kShortChoice, "卖空(只适合期货)"}, {kLongChoice, "做多"}};
    for (const auto& [id, caption] : sides) {
        auto* button = new QRadioButton(caption);
        button->setObjectName(id == kLongChoice ? "long" : "short");
        side_->addButton(button, id);
        side_layout->addWidget(button);
    }
    side_layout->addStretch();
    connect(side_, &QButtonGroup::idClicked, this, &TForm_chuli::choose_side);

    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    // The caption takes the given column and its box the next one.
    auto add = [&](int row, int column, const char* caption, QWidget* box) {
        grid->addWidget(new QLabel(caption), row, column);
        grid->addWidget(box, row, column + 1);
    };
    add(0, 0, "券商代码：", broker_);
    grid->addWidget(qs_label_, 0, 2);
    add(0, 3, "资金帐号：", account_);
    auto* currency = new QHBoxLayout;
    currency->addWidget(currency_label_);
    currency->addWidget(rate_label_);
    grid->addLayout(currency, 0, 5);
    add(1, 0, "股东代码:", gddm_);
    add(1, 3, "委托号：", wth_);
    add(2, 0, "交易日期:", trade_date_);
    add(2, 3, "证券代码：", code_);
    grid->addWidget(query_, 2, 5);
    grid->addWidget(name_label_, 3, 4, 1, 2);
    add(3, 0, "价格：", price_);
    add(4, 0, "数量：", quantity_);
    add(4, 3, "类型：", lx_);
    grid->addWidget(types_, 5, 4);
    grid->addWidget(margin_label_, 5, 5);
    grid->addWidget(side_box, 5, 0, 1, 3);
    grid->addWidget(funds_label_, 6, 0, 1, 3);
    grid->addWidget(buyable_label_, 6, 3, 1, 3);
    return fields;
}

QWidget* TForm_chuli::build_buttons() {
    auto* buttons = new QWidget;
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 8, 0, 0);
    ButtonGrid commands(grid, 3);
    auto add = [&](const char* caption, const char* name, auto command) {
        QPushButton* button = commands.add(caption, name, this, command);
        button->setMinimumHeight(30);
        return button;
    };
    buy_ = add("买入或做多开仓", "buy", &TForm_chuli::buy);
    // The short buttons call the same slots as the long ones; only the enabled states from
    // show_form set the two pairs apart.
    short_open_ = add("卖空开仓", "short_open", &TForm_chuli::buy);
    cancel_ = add("取消委托", "cancel", &TForm_chuli::cancel_order);
    sell_ = add("卖出或做多平仓", "sell", &TForm_chuli::sell);
    short_close_ = add("卖空平仓", "short_close", &TForm_chuli::sell);
    confirm_ = add("确认结算", "confirm", &TForm_chuli::confirm);
    // Its caption comes from the form's toggle text each time show_form runs.
    toggle_ = add(">", "toggle", &TForm_chuli::toggle_mode);
    toggle_->setToolTip(kToggleHint);
    add("帮助", "help", &TForm_chuli::show_help);
    add("关闭", "close", &QWidget::close);
    return buttons;
}

// The boxes into the form's fields; the long/short side and the order date are the form's own.
void TForm_chuli::read_boxes() {
    ledger::OrderFields& f = form_.fields;
    f.qsdm = s(broker_->currentText());
    f.zjzh = s(account_->currentText());
    f.gddm = s(gddm_->currentText());
    f.wth = s(wth_->text());
    f.trade_date = s(trade_date_->text());
    f.code = s(code_->text());
    f.price = s(price_->text());
    f.quantity = s(quantity_->text());
    f.lx = s(lx_->text());
}

// The form's fields, labels and enabled controls into the window.
void TForm_chuli::show_form() {
    const ledger::OrderFields& f = form_.fields;
    set_edit_text(broker_, f.qsdm);
    set_edit_text(account_, f.zjzh);
    set_edit_text(gddm_, f.gddm);
    set_text(wth_, f.wth);
    set_text(trade_date_, f.trade_date);
    set_text(code_, f.code);
    set_text(price_, f.price);
    set_text(quantity_, f.quantity);
    set_text(lx_, f.lx);
    {
        // findData gives -1 when no item has that LX, which clears the choice; the blocker keeps
        // this change from emitting the combo's signals.
        QSignalBlocker quiet(types_);
        types_->setCurrentIndex(types_->findData(q(f.lx)));
    }
    side_->button(form_.long_side() ? kLongChoice : kShortChoice)->setChecked(true);
    name_label_->setText(q(form_.name_label));
    funds_label_->setText(q(form_.funds_label));
    buyable_label_->setText(q(form_.buyable_label));
    margin_label_->setText(q(form_.margin_label));
    currency_label_->setText(q(form_.currency_label));
    rate_label_->setText(q(form_.rate_label));

    // The form decides which controls apply in its current mode; the window only mirrors them.
    const ledger::OrderForm::Enabled e = form_.enabled();
    code_->setEnabled(e.code);
    wth_->setEnabled(e.wth);
    trade_date_->setEnabled(e.trade_date);
    query_->setEnabled(e.query);
    for (QAbstractButton* b : side_->buttons()) b->setEnabled(e.long_short);
    buy_->setEnabled(e.long_commands);
    sell_->setEnabled(e.long_commands);
    short_open_->setEnabled(e.short_commands);
    short_close_->setEnabled(e.short_commands);
    cancel_->setEnabled(e.cancel);
    confirm_->setEnabled(e.confirm);
    toggle_->setText(q(e.toggle));
}

// The pickers' lists and the broker label as the form last walked them.
void TForm_chuli::show_pickers() {
    set_items(account_, form_.account_list);
    set_items(gddm_, form_.shareholders);
    qs_label_->setText(q(form_.broker_label));
}

// The request replaces the form's fields, confirmation flag and side; a window already visible
// gets no new showEvent, so refresh runs here instead.
void TForm_chuli::open(const shell::OrderRequest& request) {
    form_.open(request.fields(), request.confirm, request.long_side);
    show_form();
    if (isVisible()) refresh();  // a window already shown is not shown again
}

void TForm_chuli::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows from the window system keep the boxes as typed.
    if (!event->spontaneous()) refresh();
}

// Each showing reads the cash figures and the picker lists again.
void TForm_chuli::refresh() {
    // The boxes are read first, so the refill and form_.show work on what is typed; show_form runs
    // even when the command stopped.
    read_boxes();
    run_command(session_.prompter(), [&] {
        set_items(broker_, form_.brokers());
        form_.show();
        show_pickers();
    });
    show_form();
}

void TForm_chuli::toggle_mode() {
    read_boxes();
    form_.toggle();
    show_form();
}

void TForm_chuli::new_order_mode() {
    read_boxes();
    form_.set_mode(OrderMode::NewOrder);
    show_form();
}

void TForm_chuli::choose_side(int id) {
    read_boxes();
    // choose_long gets true only for the long button's id.
    run_command(session_.prompter(), [&] { form_.choose_long(id == kLongChoice); });
    show_form();
}

// A choice runs only when it changes the picker's value: picking the same broker or
// account again keeps the shareholder code the user sees.
void TForm_chuli::choose_broker() {
    // Example: picking the broker already in form_.fields.qsdm returns here, before read_boxes, so
    // nothing is recomputed.
    if (s(broker_->currentText()) == form_.fields.qsdm) return;
    read_boxes();
    run_command(session_.prompter(), [&] {
        form_.broker_chosen();
        show_pickers();
    });
    show_form();
}

void TForm_chuli::choose_account() {
    if (s(account_->currentText()) == form_.fields.zjzh) return;
    read_boxes();
    run_command(session_.prompter(), [&] {
        form_.account_chosen();
        show_pickers();
    });
    show_form();
}

void TForm_chuli::choose_type(int index) {
    // Index -1 means no item, and nothing is done.
    if (index < 0) return;
    read_boxes();
    run_command(session_.prompter(), [&] { form_.type_chosen(s(types_->itemData(index).toString())); });
    show_form();
}

void TForm_chuli::code_typed(const QString& code) {
    read_boxes();
    run_command(session_.prompter(), [&] { form_.code_typed(s(code)); });
    show_form();
}

void TForm_chuli::price_typed(const QString& price) {
    read_boxes();
    form_.price_typed(s(price));
    show_form();
}

void TForm_chuli::query() {
    if (!stock_codes_) return;
    // This window stays on top; the stock code window must too, or it opens beneath it.
    if (!(stock_codes_->windowFlags() & Qt::WindowStaysOnTopHint))
        stock_codes_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show_at(stock_codes_, {200, 30});
}

// The stock code window's choice: as if the code had been typed, with the name and the
// price that window showed.
void TForm_chuli::stock_chosen(const QString& code, const QString& name, const QString& price) {
    // A choice made while this window is hidden is ignored.
    if (!isVisible()) return;
    read_boxes();
    // code_typed runs first, and the name and price from the code window are put in afterwards, so
    // they replace whatever code_typed left.
    run_command(session_.prompter(), [&] { form_.code_typed(s(code)); });
    form_.name_label = s(name);
    form_.price_typed(s(price));
    show_form();
}

// A command that ran to its end closes the window; one that stopped leaves it open.
void TForm_chuli::run_and_close(const std::function<void()>& command) {
    read_boxes();
    // show_form runs before closing, so a stopped command leaves the form's state on screen.
    bool done = run_command(session_.prompter(), command);
    show_form();
    if (done) close();
}

void TForm_chuli::buy() {
    run_and_close([&] { form_.buy(); });
}

void TForm_chuli::sell() {
    run_and_close([&] { form_.sell(); });
}

void TForm_chuli::cancel_order() {
    run_and_close([&] { form_.cancel(); });
}

// A confirmation closes the window whatever its outcome.
void TForm_chuli::confirm() {
    read_boxes();
    // run_command's outcome is not used: the window closes even when confirm stopped.
    run_command(session_.prompter(), [&] { form_.confirm(); });
    show_form();
    close();
}

void TForm_chuli::show_help() {
    run_command(session_.prompter(),
                [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "buysell"); });
}

// Closing recalculates the holdings; the main window then refreshes its lists.
void TForm_chuli::closeEvent(QCloseEvent* event) {
    // Runs on every close, including those after buy, sell, cancel and confirm; closed() is
    // emitted even when the recalculation stopped.
    run_command(session_.prompter(), [&] { session_.holdings().up_calc(); });
    emit closed();
    event->accept();
}

bool TForm_chuli::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on after the mode switch, so the box still gets its double-click.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == wth_ || watched == code_)) new_order_mode();
    return QWidget::eventFilter(watched, event);
}

}  // namespace durafin::app
