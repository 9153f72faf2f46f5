/*
 * Builds the corporate-action window around a grid bound to the "sph" table through a TableModel,
 * and sends each button through run_command so that errors show as message boxes instead of
 * leaving the slot. The commands that touch the database (apply, fill_name, fetch) first write any
 * pending grid edit and stop when that write fails. Afterwards they reread the model, and apply
 * and fill_name put the cursor back on the affected row by its row id. Only an apply that ran to
 * its end emits changed(), and the destructor writes the grid's last edit.
 */
#include "app/ledger/corporate_action_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/ledger/revaluation.h"
#include "core/tables/installation.h"

namespace durafin::app {

namespace {

// Field name and heading of each grid column, in display order; the model takes these as its
// columns.
std::vector<TableModel::Column> columns() {
    return {{"Dj_date", "股权登记日"}, {"Code", "代码"},    {"Name", "名称"},    {"Sph", "类型"},
            {"Num", "数量"},           {"Price", "配股价"}, {"Tax", "所得税率"}, {"Amt1", "原有数"},
            {"Amt2", "增加数"},        {"Amt12", "现有数"}};
}

}  // namespace

// actions_ and table_ are built from the session in the initializer list before the body makes
// model_, which reads through table_; actions_ gets only the last component of the data directory
// as its final argument.
TForm_sp::TForm_sp(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      actions_(session.db(), session.stocks(), session.prompter(), session.clock(), session.installation_dir(),
               session.data_dir().filename().string()),
      table_(session.db(), "sph", "primary") {
    setObjectName("TForm_sp");
    set_help_topic(this, "send");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("送股，配股和派发红利处理");
    model_ = std::make_unique<TableModel>(table_, session.db(), session.prompter(), columns());
    grid_ = grid_view("actions", 0);
    bind_grid(*grid_, *model_);
    // Lets the window see the grid's key presses first; see eventFilter.
    grid_->installEventFilter(this);
    grid_->resizeColumnsToContents();

    auto* note = new QLabel(ledger::kActionNote);
    note->setWordWrap(true);
    auto* note2 = new QLabel(ledger::kActionNote2);
    note2->setWordWrap(true);
    auto* group = new QGroupBox("已处理送配备查");
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(grid_);

    move_cash_ = new QCheckBox("配股派息处理时改变帐户资金");
    move_cash_->setObjectName("move_cash");
    move_cash_->setChecked(true);
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "处理指定记录", "apply", this, &TForm_sp::apply);
    add_command(buttons, "补股票名", "fill_name", this, &TForm_sp::fill_name);
    QPushButton* fetch = add_command(buttons, "取记录", "fetch", this, &TForm_sp::fetch,
                                     "从我的帐户中此窗口最后10个记录中取来本帐户没有的记录");
    // Fetching is disabled when the data directory's last component equals tables::kOwnerSubdir.
    fetch->setEnabled(session.data_dir().filename() != tables::kOwnerSubdir);
    add_command(buttons, "删记录", "remove", this, &TForm_sp::remove);
    // Help also goes through run_command, so a failure to show the topic appears as a message.
    add_command(buttons, "帮助", "help", this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "send"); });
    });
    add_command(buttons, "关闭", "close", this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(group, 1);
    layout->addWidget(note2);
    layout->addWidget(move_cash_);
    layout->addLayout(buttons);
    resize(760, 420);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
}

// WA_DeleteOnClose makes closing the window reach this destructor, which writes an edit still
// pending in the grid; the result of commit is not checked.
TForm_sp::~TForm_sp() { model_->commit(); }

// Down on the last row, or on an empty grid, appends a blank row, starts editing it and consumes
// the key; while a cell editor is open the key goes on as usual. Example: with 5 rows and the
// cursor on row 4, Down appends row 5.
bool TForm_sp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        (model_->rowCount() == 0 || grid_->currentIndex().row() == model_->rowCount() - 1) && !model_->editing()) {
        append_and_edit(*grid_, *model_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives 0 when there is no current cell; callers treat 0 as no row.
std::int64_t TForm_sp::current_row_id() const {
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? model_->record(i.row()).row_id() : 0;
}

// Reads the list again and puts the grid back on the row with this id.
void TForm_sp::reload_at(std::int64_t row_id) {
    // When no row has the id, the cursor stays wherever the reload left it.
    model_->reload();
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->record(r).row_id() == row_id) grid_->setCurrentIndex(model_->index(r, 0));
}

void TForm_sp::apply() {
    // The pending edit is written first, so the action works on what the grid shows; a failed
    // write stops the command.
    if (!model_->commit()) return;
    const std::int64_t row = current_row_id();
    if (row == 0) return;
    // The lots are revalued in the same transaction: their quantities and cost prices changed.
    const bool done = run_command(session_.prompter(), [&] {
        ledger::with_revaluation(session_.holdings(), [&] { actions_.apply(row, move_cash_->isChecked()); });
    });
    // The list is reread whatever the outcome, while changed() goes out only when run_command
    // reports that the command ran to its end.
    reload_at(row);
    if (done) emit changed();
}

void TForm_sp::fill_name() {
    if (!model_->commit()) return;
    // The value fill_name returns is taken as the row id to return to; it stays 0 when the command
    // stopped, and 0 leaves the grid unreloaded.
    std::int64_t filled = 0;
    run_command(session_.prompter(), [&] { filled = actions_.fill_name(); });
    if (filled) reload_at(filled);
}

void TForm_sp::fetch() {
    if (!model_->commit()) return;
    run_command(session_.prompter(), [&] { actions_.fetch(); });
    // The list is reread whatever the outcome; the cursor position is not restored.
    model_->reload();
}

void TForm_sp::remove() {
    // Removes the row under the cursor through the model, with no question and no commit first.
    const QModelIndex i = grid_->currentIndex();
    if (i.isValid()) model_->remove_row(i.row());
}

}  // namespace durafin::app
