/*
 * Builds the holdings editor: a grid over the "tr2" table and a grid of command buttons, each of
 * which runs inside run_command. model() makes the table and model lazily on first use, in the
 * sort order of the current view. Commands that write to the database first write the pending grid
 * edit and stop when that fails, then reread the model and put the cursor back by row id. A show
 * made by the program and every close both run the recalculation, which fills the two total
 * labels; until then the labels show the totals stored in the table. print_report and
 * choose_report_file default to the print and save dialogs and, being public, can be replaced.
 */
#include "app/ledger/holdings_editor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>
#include <type_traits>

#include "app/gui_prompter.h"
#include "app/reference/new_fund_account_window.h"
#include "app/shell/help_window.h"
#include "app/widgets/column_widths.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "app/widgets/window_habits.h"
#include "core/common/text_report.h"
#include "core/ledger/holdings.h"
#include "core/ledger/holdings_report.h"
#include "core/tables/holdings_codes.h"
#include "render/line_printer.h"

namespace durafin::app {

namespace fs = std::filesystem;
using ledger::EditorView;

namespace {

constexpr const char* kCaption =
    "手工编辑窗口--持仓平仓文件编辑及操作         注意: 修改一记录后,光标换行方能保证修改有效！其他编辑窗口类似";
constexpr const char* kSideNote = "多空栏1表示买多；-1表示卖空";
// The fields whose values open_at's key is matched against by Table::locate, in the order of the
// key's values.
constexpr const char* kRowKey = "QSDM;ZJZH;GDDM;CODE;AMT";
constexpr const char* kDeleteQuestion = "删除这个记录吗？";

// Built once on first call and shared by reference, so every model made in model() uses the same
// list; the extra values on some entries are passed to TableModel with the column.
const std::vector<TableModel::Column>& columns() {
    static const std::vector<TableModel::Column> all = {
        {"WTH", "委托号"},     {"QSDM", "券商码"},        {"QS", "券商"},         {"ZJZH", "资金帐号"},
        {"GDDM", "股东代码"},  {"LX", "类型码"},          {"CODE", "代码"},       {"NAME", "名称"},
        {"BS", "多/空"},       {"AMT", "数量", -1, true}, {"BIRATE", "货币比率"}, {"PRICE1", "价格1"},
        {"DATE1", "日期1"},    {"PRICE2", "价格2"},       {"DATE2", "日期2"},     {"COST1", "价值1", 2},
        {"COST2", "价值2", 2}, {"SXF", "手续费", 2},      {"YHS", "印花税", 2},   {"INCOME", "增值", 2},
        {"INC", "增值率"},     {"PER", "投资比例"},       {"ZK_RATE", "折扣率"},  {"LXM", "类型名"},
        {"NOTE", "注释"}};
    return all;
}

// The busy cursor for as long as it lives.
class BusyCursor {
public:
    // setOverrideCursor stacks, so each construction is matched by one restore in the destructor;
    // copying is deleted so that no copy could restore a second time.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// No model is built here; the grid stays unbound until model() runs, which setVisible brings about
// before the first show.
TForm2::TForm2(shell::Session& session, QWidget* parent) : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm2");
    set_help_topic(this, "mystocks");
    setWindowTitle(kCaption);

    grid_ = grid_view("holdings");
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_box_ = new QGroupBox("持仓文件");
    auto* box_layout = new QVBoxLayout(grid_box_);
    box_layout->setContentsMargins(4, 4, 4, 4);
    box_layout->addWidget(grid_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_choice());
    layout->addWidget(grid_box_, 1);
    layout->addWidget(build_buttons());

    // Prints only when the dialog is accepted; cancelling prints nothing.
    print_report = [this](const std::vector<std::string>& lines) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) render::print_lines(printer, lines);
    };
    choose_report_file = [this](const QString& suggested) {
        // The suggested file's folder is created before the dialog opens; create_directories does
        // nothing when it already exists and throws when it cannot be made, which print's
        // run_command then shows.
        fs::create_directories(fs::path(suggested.toStdString()).parent_path());
        return QFileDialog::getSaveFileName(this, "打印报告", suggested, "*.txt");
    };

    // Reading the stored totals does not need the model, so the labels are filled at once.
    show_stored_totals();
    resize(800, 600);
    remember_layout(this, Remember::ColumnsOnly);
}

TForm2::~TForm2() {
    // Only a model that was ever made can hold an edit to write.
    if (model_) model_->commit();
}

// The holdings are read when the window is first used, not when the login creates it.
TableModel& TForm2::model() {
    // On first call the table is opened in view_'s order, the model reads its rows, and only then
    // is the grid bound and its columns fitted.
    if (!model_) {
        table_ = std::make_unique<tables::Table>(session_.db(), "tr2", ledger::order_of(view_));
        model_ = std::make_unique<TableModel>(*table_, session_.db(), session_.prompter(), columns());
        bind_grid(*grid_, *model_);
        fit_columns(*grid_);
    }
    return *model_;
}

tables::Table& TForm2::table() {
    // Called for its side effect: model() is what creates table_.
    model();
    return *table_;
}

QWidget* TForm2::build_choice() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    choice_ = new QButtonGroup(row);
    const char* captions[] = {"显示持仓记录", "显示平仓记录"};
    // Button ids double as EditorView values, since idClicked casts the id to a view and set_view
    // casts the view back to an id; button 0 starts checked to match view_'s initial Holdings.
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(captions[i]);
        button->setObjectName(i == 0 ? "show_holdings" : "show_closed");
        choice_->addButton(button, i);
        layout->addWidget(button);
    }
    choice_->button(0)->setChecked(true);
    connect(choice_, &QButtonGroup::idClicked, this, [this](int id) { set_view(static_cast<EditorView>(id)); });
    layout->addSpacing(16);
    layout->addWidget(new QLabel(kSideNote));
    layout->addStretch();
    zzc_ = new QLabel;
    zzc_->setObjectName("zzc");
    zzz_ = new QLabel;
    zzz_->setObjectName("zzz");
    layout->addWidget(zzc_);
    layout->addSpacing(12);
    layout->addWidget(zzz_);
    return row;
}

QWidget* TForm2::build_buttons() {
    auto* rows = new QWidget;
    auto* layout = new QGridLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    ButtonGrid commands(layout, 6);
    auto add = [&](const char* caption, const char* name, const char* hint, auto command) {
        return commands.add(caption, name, this, command, hint);
    };
    add("删除", "delete_row", "", &TForm2::delete_row);
    add("复制记录", "copy_row", "", &TForm2::copy_row);
    add("插入空白", "insert_row", "", &TForm2::insert_row);
    add("补充汉字", "fill_names", "", &TForm2::fill_names);
    // recalc_ and set_prices_ are kept so that set_view can disable them in the closed view.
    recalc_ = add("更新计算", "up_calc", "更新计算总市值等", &TForm2::up_calc);
    // Wired straight to the signal, so the button does nothing but ask the receiver.
    set_prices_ = add("手工改价", "set_prices", "进入手工设置窗口手工更新价格", &TForm2::price_settings_requested);
    add("打印报告", "print_report", "", &TForm2::print);
    add("新建资金帐户", "new_fund_account", "新建资金帐户操作", &TForm2::new_fund_account);
    add("拷贝数据", "import_old", "旧版用户用于追加数据", &TForm2::import_old);
    add("帮助", "help", "本窗口操作提示和解释", &TForm2::show_help);
    add("关闭", "close", "退出本窗口", &QWidget::close);
    return rows;
}

// The row check keeps an index past the end, possible after a reload, from reaching row_id.
std::int64_t TForm2::current_row_id() {
    QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || current.row() >= model().rowCount()) return 0;
    return model().row_id(current.row());
}

bool TForm2::go_to_row_id(std::int64_t id, int column) {
    // Id 0 means no row and is never looked up; row_of gives a negative row when the id is not in
    // the current view, and the caller then chooses where to go.
    const int row = id == 0 ? -1 : model().row_of(id);
    if (row < 0) return false;
    QModelIndex cell = model().index(row, column);
    grid_->setCurrentIndex(cell);
    grid_->scrollTo(cell);
    return true;
}

// Reads the rows again and stays on the current row while it is still in the view.
void TForm2::reload() {
    std::int64_t id = current_row_id();
    // A missing current cell has column -1, which is clamped to 0.
    int column = std::max(grid_->currentIndex().column(), 0);
    model().reload();
    // On an empty view no cursor is set; when the row left the view (deleted, or moved out by the
    // order) the cursor goes to row 0 in the same column.
    if (model().rowCount() == 0 || go_to_row_id(id, column)) return;
    grid_->setCurrentIndex(model().index(0, column));
}

// The totals the holdings table holds from the last recalculation, until this login's
// first recalculation shows its own: the last total row of each kind in holdings order.
void TForm2::show_stored_totals() {
    // Inside run_command, so a database error shows as a message during construction instead of
    // escaping the constructor. Each row overwrites its label, so the last row of each kind wins;
    // any code other than kMarketTotalCode goes to the discount label.
    run_command(session_.prompter(), [&] {
        for (const tables::Tr2Row& r : ledger::stored_totals(session_.db())) {
            QLabel* label = r.code == tables::kMarketTotalCode ? zzc_ : zzz_;
            const char* name = r.code == tables::kMarketTotalCode ? "市价总值=" : "折扣总值=";
            label->setText(QString::fromStdString(name + ledger::ten_thousands(r.cost2) + "万"));
        }
    });
}

void TForm2::set_view(EditorView view) {
    // The pending edit is written before the order changes, because the reread below would drop
    // it; its result is not checked here.
    model().commit();
    view_ = view;
    choice_->button(static_cast<int>(view))->setChecked(true);
    // The table's sort order follows the view, and the model is reread after it whatever the
    // outcome.
    run_command(session_.prompter(), [&] { table().set_order(ledger::order_of(view)); });
    model().reload();
    const bool closed = view == EditorView::Closed;
    grid_box_->setTitle(closed ? "平仓文件" : "持仓文件");
    recalc_->setEnabled(!closed);
    set_prices_->setEnabled(!closed);
    // The closed view opens at its last row and the holdings view at its first; example: 10 closed
    // rows put the cursor on row 9, and an empty view sets no cursor.
    int last = model().rowCount() - 1;
    if (last >= 0) {
        QModelIndex cell = model().index(closed ? last : 0, 0);
        grid_->setCurrentIndex(cell);
        grid_->scrollTo(cell);
    }
}

void TForm2::open_at(const std::vector<std::string>& key) {
    // Taken before model() is first called below, because a model made by that call has just read
    // its rows and needs no second read.
    const bool made_before = model_ != nullptr;  // a model made here has just read its rows
    // Switching to Holdings rereads through set_view; a window already on Holdings needs rereading
    // only when its model existed before.
    if (view_ != EditorView::Holdings) set_view(EditorView::Holdings);
    else if (made_before) model().reload();
    bool found = false;
    // An empty key skips the search; after a successful locate, table().row_id() is taken as the
    // found row.
    if (!key.empty()) run_command(session_.prompter(), [&] { found = table().locate(kRowKey, key); });
    // When nothing was found, or the found row is not among the grid's rows, the cursor goes to
    // row 0.
    if (!found || !go_to_row_id(table().row_id())) grid_->setCurrentIndex(model().index(0, 0));
    show();
    raise();
    activateWindow();
}

void TForm2::delete_row() {
    QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    // The question names the row by its ZJZH, CODE, NAME, AMT and DATE1 values; answering no
    // leaves the row in place.
    const tables::Record r = model().record(current.row());
    if (!ask_delete(session_.prompter(), kDeleteQuestion,
                    named_row({r.text("ZJZH"), r.text("CODE"), r.text("NAME"), r.text("AMT"), r.text("DATE1")})))
        return;
    // reload keeps the cursor on whatever row is now under it, or sends it to row 0.
    model().remove_row(current.row());
    reload();
}

// The copy goes to the end of the table; the cursor goes to its order number.
void TForm2::copy_row() {
    // Id 0 (no current row) or a failed write stops the command before any copy is made.
    std::int64_t id = current_row_id();
    if (id == 0 || !model().commit()) return;
    // copy_row's result, the new row's id, replaces id; when the command stops, id keeps the
    // source row's id and the cursor returns to that row.
    run_command(session_.prompter(), [&] { id = ledger::copy_row(session_.db(), id); });
    model().reload();
    go_to_row_id(id);
    grid_->setFocus();
}

void TForm2::insert_row() { append_and_edit(*grid_, model()); }

void TForm2::fill_names() {
    if (!model().commit()) return;
    run_command(session_.prompter(), [&] { ledger::fill_names(session_.db(), session_.lookups(), view_); });
    model().reload();
    // After names are filled the cursor goes to the last row.
    if (model().rowCount() > 0) grid_->setCurrentIndex(model().index(model().rowCount() - 1, 0));
}

// The recalculation works on the holdings view; the grid shows its rows when it is done.
void TForm2::up_calc() {
    // The recalculation needs the holdings view; switching writes the pending edit too, and the
    // commit below covers the case with no switch.
    if (view_ != EditorView::Holdings) set_view(EditorView::Holdings);
    if (!model().commit()) return;
    bool done = false;
    {
        // Scoped to this block, so the normal cursor is back before the reload.
        BusyCursor busy;
        done = run_command(session_.prompter(), [&] { session_.holdings().up_calc(); });
    }
    reload();
    // A stopped recalculation leaves the labels with their earlier totals.
    if (!done) return;
    zzc_->setText(QString::fromStdString(session_.holdings().market_label()));
    zzz_->setText(QString::fromStdString(session_.holdings().discount_label()));
}

void TForm2::print() {
    if (!model().commit()) return;
    Prompter& prompter = session_.prompter();
    run_command(prompter, [&] {
        // Declining the first question ends the command with nothing printed or written.
        if (!prompter.ask(ledger::report_question(view_))) return;
        std::optional<std::int64_t> from;
        // In the closed view the report starts from the current row when there is one; in the
        // holdings view from stays empty.
        if (view_ == EditorView::Closed && current_row_id() != 0) from = current_row_id();
        std::vector<std::string> lines = ledger::holdings_report(session_.db(), view_, session_.clock(), from);
        // Yes sends the lines to print_report; no goes on to the file choice, where an empty
        // answer writes nothing.
        if (prompter.ask(ledger::kReportToPrinterQuestion)) {
            print_report(lines);
            return;
        }
        // The suggested path comes from the data directory and the session clock's date.
        fs::path suggested = ledger::default_report_path(session_.data_dir(), session_.clock().today());
        QString file = choose_report_file(QString::fromStdString(suggested.string()));
        if (!file.isEmpty()) write_report(fs::path(file.toStdString()), lines);
    });
}

void TForm2::new_fund_account() {
    if (!model().commit()) return;
    // Made as a child of this window, so Qt deletes it with this one; its created signal rereads
    // the grid, and its settings request is passed on as this window's own signal.
    auto* window = new TForm_xjzh(session_, this);
    connect(window, &TForm_xjzh::created, this, &TForm2::reload);
    connect(window, &TForm_xjzh::currency_settings_requested, this, &TForm2::currency_settings_requested);
    window->show();
}

void TForm2::import_old() {
    if (!model().commit()) return;
    // The import gets the prompter for its own questions; the grid is reread afterwards, whatever
    // the outcome.
    run_command(session_.prompter(), [&] { ledger::import_tr0(session_.db(), session_.prompter()); });
    reload();
}

void TForm2::show_help() {
    run_command(session_.prompter(),
                [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "mystocks"); });
}

void TForm2::setVisible(bool visible) {
    // Building the model before the window shows gives the grid its columns before layout; hiding
    // does not touch the model.
    if (visible) model();
    QWidget::setVisible(visible);
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as one sent by the window system, skips the recalculation; each
    // show made by the program runs it.
    if (event->spontaneous()) return;
    up_calc();
    // Every column holds the widest value its field can hold, whatever rows a big book shows
    // first; a remembered width wider than that stays.
    widen_columns(*grid_);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // The edit is written before the recalculation so that the recalculation includes it; closed()
    // goes out afterwards, whatever the recalculation's outcome.
    model().commit();
    up_calc();
    emit closed();
    event->accept();
}

}  // namespace durafin::app
