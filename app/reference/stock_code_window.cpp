#include "app/reference/stock_code_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "app/widgets/window_habits.h"
#include "core/reference/stock_list.h"

namespace durafin::app {

namespace {

constexpr const char* kHelp =
    "股票按代码排序；缩小股票显示范围可用下拉框;按确定按钮退出,股票和价格便填在上一窗口；价格更新和代码表补充可用"
    "主菜单中行情数据更新功能,代码表也可以手工补充,--用插入一行按钮插入一空行再填写代码名称及价格。";
constexpr const char* kAnyCode = "*";
constexpr const char* kDeleteQuestion = "从代码表删除这只股票吗？";
constexpr const char* kNotFound = "找不到";

}  // namespace

TForm_gpdm::TForm_gpdm(tables::Database& db, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), table_(db, "allstocks", "CODE") {
    setObjectName("TForm_gpdm");
    set_help_topic(this, "set_stock");
    setWindowTitle("查股票代码价格表");
    model_ = std::make_unique<TableModel>(
        table_, db, prompter, std::vector<TableModel::Column>{{"CODE", "代码"}, {"NAME", "名称"}, {"PRICE", "价格"}});
    build();
    resize(380, 520);
    remember_layout(this, Remember::Everything);  // its place is set each time it opens
    close_on_escape(this);
}

TForm_gpdm::~TForm_gpdm() = default;

void TForm_gpdm::build() {
    filter_ = new QComboBox;
    filter_->setObjectName("code_filter");
    filter_->setMinimumWidth(72);
    for (const std::string& item : reference::StockList::code_filters()) filter_->addItem(QString::fromStdString(item));
    filter_->setCurrentText(kAnyCode);
    connect(filter_, &QComboBox::currentTextChanged, this, &TForm_gpdm::filter_changed);
    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(new QLabel("代码限制："));
    filter_row->addWidget(filter_);
    filter_row->addWidget(new QLabel("(*表示任意字符串)"));
    filter_row->addStretch();
    search_ = named_box("search");
    search_->setPlaceholderText("代码、名称或拼音首字母");
    search_->setToolTip("输入代码、名称或拼音首字母，光标便移到符合的股票；回车找下一只");
    connect(search_, &QLineEdit::textChanged, this, &TForm_gpdm::search);
    connect(search_, &QLineEdit::returnPressed, this, &TForm_gpdm::find_next);
    search_note_ = named_label("search_note");
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel("查找："));
    search_row->addWidget(search_, 1);
    search_row->addWidget(search_note_);

    grid_ = grid_view("stocks");
    bind_grid(*grid_, *model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);  // a title click sorts the view; a new reading brings the code order back
    grid_->setColumnWidth(0, 80);
    grid_->setColumnWidth(1, 120);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The shared list is edited only through "修改" and "插一行": a double-click or Enter
    // chooses the row, as "确定退出" does.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &QTableView::doubleClicked, this, &TForm_gpdm::choose);
    grid_->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    add_command(buttons, "删一行", "delete_row", this, &TForm_gpdm::delete_row);
    add_command(buttons, "插一行", "insert_row", this, &TForm_gpdm::insert_row);
    add_command(buttons, "修改", "edit_cell", this, &TForm_gpdm::edit_cell, "修改光标所在的格");
    add_command(buttons, "确定退出", "choose", this, &TForm_gpdm::choose);
    add_command(buttons, "帮助", "help", this, &TForm_gpdm::show_help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter_row);
    layout->addLayout(search_row);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

int TForm_gpdm::current_row() const {
    QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// "*" in the pattern stands for any string; the empty item lists only rows without a code.
void TForm_gpdm::filter_changed(const QString& text) {
    model_->commit();
    run_command(prompter_, [&] { table_.set_filter("code='" + text.toStdString() + "'"); });
    model_->reload();
    {
        QSignalBlocker quiet(grid_->horizontalHeader());
        grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // listed by code again
    }
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

void TForm_gpdm::delete_row() {
    const int row = current_row();
    if (row < 0) return;
    const tables::Record r = model_->record(row);
    if (!ask_delete(prompter_, kDeleteQuestion, named_row({r.text("CODE"), r.text("NAME")}))) return;
    model_->remove_row(row);
}

void TForm_gpdm::insert_row() { append_and_edit(*grid_, *model_); }

void TForm_gpdm::edit_cell() {
    if (grid_->currentIndex().isValid()) grid_->edit(grid_->currentIndex());
}

void TForm_gpdm::search(const QString&) { find_from(0); }

void TForm_gpdm::find_next() { find_from(current_row() + 1); }

void TForm_gpdm::find_from(int start) {
    const std::string typed = s(search_->text());
    const int rows = model_->rowCount();
    for (int k = 0; k < rows && !typed.empty(); ++k) {
        const int row = (start + k) % rows;
        const tables::Record r = model_->record(row);
        if (!reference::StockList::matches(r.text("CODE"), r.text("NAME"), typed)) continue;
        grid_->setCurrentIndex(model_->index(row, 0));
        grid_->scrollTo(grid_->currentIndex());
        search_note_->clear();
        return;
    }
    search_note_->setText(typed.empty() ? QString() : kNotFound);
}

// Enter in the grid chooses the row; Enter in a cell being edited (which passes the key on
// to the grid once it has taken it, while the grid itself has not the focus) ends the edit.
bool TForm_gpdm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress && grid_->hasFocus()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_gpdm::choose() {
    if (!model_->commit()) return;
    int row = current_row();
    if (row >= 0) {
        const tables::Record& r = model_->record(row);
        emit chosen(QString::fromStdString(r.text("CODE")), QString::fromStdString(r.text("NAME")),
                    QString::fromStdString(r.text("PRICE")));
    }
    close();
}

void TForm_gpdm::show_help() { prompter_.inform(kHelp); }

// The list is read again each time the window is shown: the quote updates write to it.
void TForm_gpdm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    model_->reload();
    if (model_->rowCount() > 0 && !grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(0, 0));
}

// Closing writes a pending edit and clears the filter and the search; the next showing lists
// every code.
void TForm_gpdm::closeEvent(QCloseEvent* event) {
    model_->commit();
    {
        QSignalBlocker quiet(filter_);
        filter_->setCurrentText(kAnyCode);
        QSignalBlocker quiet_search(search_);
        search_->clear();
        search_note_->clear();
    }
    run_command(prompter_, [&] { table_.set_filter(""); });
    model_->reload();
    event->accept();
}

}  // namespace durafin::app
