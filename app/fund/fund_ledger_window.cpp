/*
 * Builds the fund ledger window over table fund2: an editable grid bound to a TableModel and a
 * panel of commands that run the session's FundLedger operations. Most commands first commit
 * pending grid edits and stop if that fails. They then run the operation inside run_command so
 * errors reach the prompter, reload the model, and return the cursor by row id to where it was. A
 * program-triggered show jumps to the last row and recalculates. The management window is made
 * once and sends the ledger back to its last row when it closes. Printing goes through the
 * print_report member, set here to a printer dialog.
 */
#include "app/fund/fund_ledger_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "app/analysis/performance_chart_window.h"
#include "app/fund/management_window.h"
#include "app/fund/reward_window.h"
#include "app/gui_prompter.h"
#include "app/ledger/holdings_editor.h"
#include "app/shell/help_window.h"
#include "app/widgets/column_widths.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "app/widgets/window_habits.h"
#include "core/analysis/chart_settings.h"
#include "core/fund/ledger_report.h"
#include "core/fund/old_ledger.h"
#include "render/line_printer.h"

namespace durafin::app {

namespace {

constexpr const char* kDeleteQuestion = "删除这个记录吗？";

// Pairs each fund2 column with its title; SZ takes the first index name from the chart settings,
// read once when the window is built.
std::vector<TableModel::Column> columns(const std::string& s1name) {
    return {{"DT", "日期"},
            {"Num", "流水号"},
            {"PYCODE", "代码"},
            {"NAME", "名称"},
            {"QSDM", "券商代码"},
            {"ZJZH", "资金帐号"},
            {"INPUT", "投入金额"},
            {"XABC", "投资类型"},
            {"UNIT", "基金单位"},
            {"FUND", "折扣总值"},
            {"INC", "增值率"},
            {"PRICE", "基金价格"},
            {"SZ", QString::fromStdString(s1name)},
            {"SHZ", "沪指"},
            {"DMONEY", "可取资金"},
            {"CZXH", "撤资序号"},
            {"NOTE", "注释"},
            {"B1", "标记"},
            {"L_PRICE", "最终价"}};
}

}  // namespace

Tform_fund::Tform_fund(shell::Session& session, TForm_draw* chart, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), chart_(chart), table_(session.db(), "fund2") {
    setObjectName("Tform_fund");
    set_help_topic(this, "fund");
    setWindowTitle("基金业绩计算窗口");
    setToolTip("资金转帐及投资进出");
    model_ = std::make_unique<TableModel>(table_, session.db(), session.prompter(),
                                          columns(analysis::ChartSettings(session.db()).indices().s1name));
    grid_ = grid_view("ledger");
    bind_grid(*grid_, *model_);
    fit_columns(*grid_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(build_buttons());
    // The default printing path: lines are printed only if the print dialog is accepted, and a
    // cancel prints nothing.
    print_report = [this](const std::vector<std::string>& lines) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) render::print_lines(printer, lines);
    };
    resize(900, 600);
    remember_layout(this, Remember::Everything);
}

// Pending grid edits are committed when the window is destroyed.
Tform_fund::~Tform_fund() { model_->commit(); }

QWidget* Tform_fund::build_buttons() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    ButtonGrid commands(grid, 6);
    // Shown commands go into the six-column button grid; the others get a parent and are hidden,
    // so they exist with their object names but take no place in the layout.
    auto add = [&](const char* caption, const char* name, const char* hint, auto command, bool shown = true) {
        if (shown) return commands.add(caption, name, this, command, hint);
        QPushButton* button = command_button(caption, name, this, command, hint);
        button->setParent(box), button->hide();  // on the window, not shown
        return button;
    };
    add("重算基金价格", "recalculate", "从光标起始处开始计算,不足10个记录则从倒数第10个记录计算",
        &Tform_fund::recalculate);
    add("压缩文件", "compress", "合并连续的来自市场的赢利(或亏损)的记录", &Tform_fund::compress);
    add("打印报告", "print_report", "从光标起始处开始打印, 光标位于底部则打印最后一页", &Tform_fund::print);
    add("删除", "delete_row", "", &Tform_fund::delete_row);
    add("基金管理", "management", "用于基金管理提成结算,打印单据报告等", &Tform_fund::show_management);
    add("看业绩比较", "chart", "看基金价格走势,并和深沪指数比较", &Tform_fund::show_chart);
    // Does nothing unless open_transfer has been assigned.
    add("资金转帐", "transfer", "", [this] {
        if (open_transfer) open_transfer();
    });
    add("帮助", "help", "", &Tform_fund::show_help);
    add("关闭", "close", "", &QWidget::close);
    auto* records = new QGroupBox("记录操作");
    auto* records_layout = new QGridLayout(records);
    records_layout->addWidget(command_button("补充汉字", "fill_names", this, &Tform_fund::fill_names), 0, 0);
    records_layout->addWidget(new QLabel("请先用光标选中记录"), 0, 1);
    // If count() is the nine commands added above, 9/6+1 gives row 2, so the records box sits
    // below the command rows and spans three columns.
    grid->addWidget(records, commands.count() / 6 + 1, 0, 1, 3);
    // Present on the window but not shown.
    add("校正操作", "correct", "使意外资金进出(比如改变货币导致的资金增减)不影响基金业绩", &Tform_fund::correct, false);
    add("拷贝数据", "import_old", "旧版用户用于拷贝数据", &Tform_fund::import_old, false);
    add("奖励", "reward", "", &Tform_fund::reward, false);
    add("代码解释", "explain_codes", "解释不同类型代码含义", &Tform_fund::explain_codes, false);
    add("lower", "lower", "", &Tform_fund::lower, false);
    add("add num", "add_num", "", &Tform_fund::add_num, false);
    return box;
}

std::int64_t Tform_fund::current_row_id() const {
    QModelIndex current = grid_->currentIndex();
    // A current index past the model's rows, possible after a reload shrinks the table, counts as
    // no row, which is id 0.
    if (!current.isValid() || current.row() >= model_->rowCount()) return 0;
    return model_->record(current.row()).row_id();
}

// Reads the ledger again and goes to this row (the last row when it is gone). The row is
// found by its id, so that no row's values are read but the ones the grid shows.
void Tform_fund::reload(std::int64_t row_id) {
    model_->reload();
    int row = row_id != 0 ? model_->row_of(row_id) : -1;
    // Falls back to the last row; an empty ledger leaves the cursor untouched.
    if (row < 0) row = model_->rowCount() - 1;
    if (row < 0) return;
    grid_->setCurrentIndex(model_->index(row, 0));
    grid_->scrollTo(model_->index(row, 0));
}

void Tform_fund::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows raised by the window system, such as a restore from minimised, skip the reload and
    // recalculation; only shows the program triggers do them.
    if (event->spontaneous()) return;
    reload(0);  // the last row
    recalculate();
}

// The management window, created once: recalculated first, then shown; closing it brings
// the ledger back to its last row.
void Tform_fund::show_management() {
    // Recalculated first, so the management window opens on current fund prices.
    recalculate();
    if (!management_) {
        management_ = new TForm_fundreport(session_, this);
        // Connected once, because the window is created only once.
        connect(management_, &TForm_fundreport::closed, this, [this] { reload(0); });
    }
    management_->show();
    management_->raise();
}

void Tform_fund::recalculate() {
    // If the commit fails, nothing is recalculated, so the operation never runs against rows that
    // differ from what the grid shows.
    if (!model_->commit()) return;
    fund::FundLedger& f = session_.fund();
    std::int64_t at = current_row_id();
    // With no current row, the calculation starts from the ledger's last row.
    run_command(session_.prompter(), [&] { f.recalculate(at != 0 ? at : f.last_row()); });
    reload(at);
}

void Tform_fund::compress() {
    if (!model_->commit()) return;
    run_command(session_.prompter(), [&] { session_.fund().compress(); });
    // Goes to the last row rather than the old one, since compress merges rows and their ids may
    // be gone.
    reload(0);
}

void Tform_fund::fill_names() {
    if (!model_->commit()) return;
    const std::int64_t at = current_row_id();
    run_command(session_.prompter(), [&] { session_.fund().fill_names(); });
    reload(at);
}

void Tform_fund::print() {
    if (!model_->commit()) return;
    Prompter& p = session_.prompter();
    run_command(p, [&] {
        if (!p.ask(fund::kLedgerReportQuestion)) return;
        // The report starts at the current row id; with no current row the id is 0.
        const auto rows = fund::ledger_report_rows(session_.fund().rows(), current_row_id());
        print_report(fund::ledger_report_lines(rows, session_.clock().now()));
    });
}

void Tform_fund::delete_row() {
    QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    // The record is read before asking, so its date, code, name and amount can be shown in the
    // question.
    const tables::Record r = model_->record(current.row());
    if (!ask_delete(session_.prompter(), kDeleteQuestion,
                    named_row({r.text("DT"), r.text("PYCODE"), r.text("NAME"), r.text("INPUT")})))
        return;
    // The row is removed through the model, and the cursor then goes to the last row.
    model_->remove_row(current.row());
    reload(0);
}

void Tform_fund::show_chart() {
    // The chart window is optional; with none, this command does nothing.
    if (chart_) chart_->exec_over(this);
}

void Tform_fund::correct() {
    const std::int64_t at = current_row_id();
    run_command(session_.prompter(), [&] { session_.fund().correct(at); });
    reload(at);
}

void Tform_fund::explain_codes() { session_.fund().explain_codes(); }

void Tform_fund::lower() {
    run_command(session_.prompter(), [&] { session_.fund().lower(); });
    // Unlike the other commands, the row id is read after the operation has run.
    reload(current_row_id());
}

void Tform_fund::add_num() {
    const std::int64_t at = current_row_id();
    run_command(session_.prompter(), [&] { session_.fund().fillnum(at); });
    reload(at);
}

// The old version is asked for; "1.2" is taken also when the question is cancelled.
void Tform_fund::import_old() {
    if (!model_->commit()) return;
    bool given = false;
    QString version = QInputDialog::getText(this, "拷贝数据", "旧版本号:", QLineEdit::Normal, "1.2", &given);
    if (!given || version.trimmed().isEmpty()) version = "1.2";
    run_command(session_.prompter(), [&] {
        fund::import_old_ledger(session_.db(), session_.prompter(), session_.data_dir(),
                                version.trimmed().toStdString());
    });
    reload(0);
}

// The referral reward of the selected withdrawal row, in its own window.
void Tform_fund::reward() {
    if (!model_->commit()) return;
    const std::int64_t at = current_row_id();
    // Row id 0 means no row is selected, so the user is told that no withdrawal is chosen and
    // nothing runs.
    if (at == 0) return session_.prompter().inform(fund::kNotAWithdrawal);
    run_command(session_.prompter(), [&] {
        // A fresh Commission is built for this one call from the session's database, prompter and
        // clock.
        const fund::Reward r = fund::Commission(session_.db(), session_.prompter(), session_.clock()).reward(at);
        auto* window = new TForm_reward(r, this);
        // open() shows the window without blocking, and WA_DeleteOnClose frees it when it is
        // closed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->open();
    });
}

void Tform_fund::show_help() {
    run_command(session_.prompter(),
                [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "fund"); });
}

}  // namespace durafin::app
