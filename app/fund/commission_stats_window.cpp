/*
 * Builds the commission statistics dialog: a rate box, a start date chosen as a year plus a
 * month-day, a totals line and two grids. show_settled turns the rate and start date into totals
 * through the shared commission form, then fills the upper grid with the settled investments.
 * Moving the upper grid's current row reads that row's Czxh value and fills the lower grid with
 * that serial's detail. The dialog borrows the page's CommissionForm, and the page's search reads
 * rate_text, so one rate box serves both the statistics and the search.
 */
#include "app/fund/commission_stats_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "app/fund/fund_grids.h"
#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"

namespace durafin::app {

namespace {

// Titles for the settled query's leading columns; show_query hides the result's last column, the
// row id.
const std::vector<std::string> kSettledTitles = {"撤资号", "投资日期", "代码",   "姓名", "类型",     "市值", "撤资",
                                                 "增值%",  "提成",     "保险费", "投入", "基金股数", "买价", "卖价"};
// Shown through the prompter by show_help, not as a help topic page.
constexpr const char* kHelp =
    "开始日期是要显示的提成期间的开始日期－－可以修改，格式要正确；结束日期就是现在;标准提成比例是不要求保底的提成比例"
    "－－可以修改；这里假设：市值＝投资人提取额＋提成额＋保险额.本统计功能便于管理人报税。 也可以用来计算支付中介报酬。"
    "比如：投资类型x的提成比例是12％,不要求保底，要支付盈利的2％给中介人， 就可以把标准提成比例设成10％，"
    "这样保险费就是给中介人的费用。";

}  // namespace

TForm_tb::TForm_tb(shell::Session& session, fund::CommissionForm& form, QWidget* parent)
    : QDialog(parent), session_(session), form_(form) {
    setObjectName("TForm_tb");
    set_help_topic(this, "tich");
    setWindowTitle("提成统计");
    rate_ = new QLineEdit(fund::kDefaultRate);
    rate_->setObjectName("rate");
    rate_->setFixedWidth(50);
    year_ = new QComboBox;
    year_->setObjectName("year");
    // Year items come from this form while month-day items are static; setCurrentText on these
    // non-editable boxes selects the default only when it is one of the items.
    for (const std::string& y : form_.year_items()) year_->addItem(QString::fromStdString(y));
    year_->setCurrentText(fund::kDefaultYear);
    month_day_ = new QComboBox;
    month_day_->setObjectName("month_day");
    for (const std::string& m : fund::CommissionForm::month_day_items()) month_day_->addItem(QString::fromStdString(m));
    month_day_->setCurrentText(fund::kDefaultMonthDay);
    auto* show = new QPushButton("显示已经撤资");
    show->setObjectName("show_settled");
    connect(show, &QPushButton::clicked, this, &TForm_tb::show_settled);
    auto* help = new QPushButton("帮助");
    help->setObjectName("help");
    connect(help, &QPushButton::clicked, this, &TForm_tb::show_help);
    auto* close = new QPushButton("关闭");
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("标准提成比例％"));
    top->addWidget(rate_);
    top->addWidget(new QLabel("开始日期"));
    top->addWidget(year_);
    top->addWidget(new QLabel("-"));
    top->addWidget(month_day_);
    top->addWidget(show);
    top->addStretch(1);
    top->addWidget(help);
    top->addWidget(close);
    totals_ = new QLabel;
    totals_->setObjectName("totals");
    upper_ = row_grid(&upper_model_, "upper");
    lower_ = row_grid(&lower_model_, "lower");
    // The lower grid is driven only by this signal, so setting the upper grid's current index in
    // show_settled also fills the lower grid.
    connect(upper_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& at) { show_serial(at.row()); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(totals_);
    layout->addWidget(upper_, 3);
    layout->addWidget(lower_, 2);
    resize(800, 600);
    // Centres the dialog on the screen that holds the parent, using the available area so it
    // avoids taskbars.
    if (parent && parent->screen()) move(parent->screen()->availableGeometry().center() - rect().center());
}

// Trimmed so that spaces around the typed rate do not reach the search or the statistics.
std::string TForm_tb::rate_text() const { return rate_->text().trimmed().toStdString(); }

QString TForm_tb::totals_text() const { return totals_->text(); }

void TForm_tb::show_settled() {
    fund::Commission& c = form_.commission();
    // The totals are computed inside run_command, so a bad start date or rate is reported through
    // the prompter and the previous totals text stays; the upper grid is refreshed after that in
    // every case.
    run_command(session_.prompter(), [&] {
        const Date start =
            form_.start_date(year_->currentText().toStdString(), month_day_->currentText().toStdString());
        const fund::CommissionTotals t = c.statistics(rate_text(), start);
        QStringList lines;
        for (const std::string& line : fund::totals_lines(t)) lines << QString::fromStdString(line);
        totals_->setText(lines.join("    "));
    });
    show_query(*upper_, upper_model_, form_.commission().settled(), kSettledTitles);
    // With rows, making row 0 current fires show_serial for it; with no rows, no row change fires,
    // so the lower grid is cleared by hand.
    if (upper_model_.rowCount() > 0) upper_->setCurrentIndex(upper_model_.index(0, 0));
    else lower_model_.set_result({});
}

void TForm_tb::show_serial(int view_row) {
    // A negative row arrives when the upper grid loses its current row, for example across a model
    // reset.
    if (view_row < 0) return;
    // The view row is mapped to the model's source row before the Czxh value is read, and that
    // value is truncated to int as the serial.
    const int serial = static_cast<int>(upper_model_.result().number(upper_model_.source_row(view_row), "Czxh"));
    lower_model_.set_result(form_.commission().serial_detail(serial));
}

void TForm_tb::show_help() { session_.prompter().inform(kHelp); }

}  // namespace durafin::app
