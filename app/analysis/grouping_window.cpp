/*
 * Shows one analysis::Grouping through two table models: the left lists group rows in four
 * columns, the right division rows in five. In each model only the last column, the group number,
 * is editable. An edit is written through Grouping::set_group at once, and on success only the
 * cached row changes, so the model needs no reload. TForm_devide refreshes the grouping before
 * creating both models, so their first load sees refreshed data. Its buttons reload only the side
 * they change, and closing the window emits closed() for its owner.
 */
#include "app/analysis/grouping_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"

namespace durafin::app {

namespace {

// The title order must match the cell order in data(): the group number is the last column in both
// tables, and headerData indexes these arrays by section without a check.
const char* const kLeftTitles[] = {"代码", "名称", "类型码", "组号"};
const char* const kRightTitles[] = {"类型码", "类型名", "代码", "名称", "组号"};

QGroupBox* grid_box(const char* caption, QAbstractItemModel* model, const char* name) {
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    QTableView* grid = grid_view(name, 0);
    grid->setModel(model);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(grid);
    return box;
}

}  // namespace

GroupingModel::GroupingModel(analysis::Grouping& grouping, Prompter& prompter, bool by_type, QObject* parent)
    : QAbstractTableModel(parent), grouping_(grouping), prompter_(prompter), by_type_(by_type) {
    reload();
}

void GroupingModel::reload() {
    // The reset brackets the fetch so attached views re-read row counts. Only the vector chosen by
    // by_type_ is ever filled; the other stays empty.
    beginResetModel();
    run_command(prompter_, [&] {
        if (by_type_) devisions_ = grouping_.devisions();
        else groups_ = grouping_.groups();
    });
    endResetModel();
}

int GroupingModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(by_type_ ? devisions_.size() : groups_.size());
}

int GroupingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : by_type_ ? 5 : 4; }

QVariant GroupingModel::data(const QModelIndex& index, int role) const {
    // Edit and display roles return the same value, so an editor opens holding the current text or
    // group.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const size_t r = static_cast<size_t>(index.row());
    if (by_type_) {
        const analysis::DevisionRow& d = devisions_.at(r);
        // Division columns 0–3 come from these strings and column 4 is the integer group.
        const std::string cells[] = {d.lx, d.lxm, d.code, d.name};
        return index.column() == 4 ? QVariant(d.group) : QString::fromStdString(cells[index.column()]);
    }
    const analysis::GroupRow& g = groups_.at(r);
    // Group columns 0–2 come from these strings and column 3 is the integer group.
    const std::string cells[] = {g.code, g.name, g.lx};
    return index.column() == 3 ? QVariant(g.group) : QString::fromStdString(cells[index.column()]);
}

QVariant GroupingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return by_type_ ? kRightTitles[section] : kLeftTitles[section];
}

Qt::ItemFlags GroupingModel::flags(const QModelIndex& index) const {
    // The last column (4 for divisions, 3 for groups) is the only one marked editable; setData
    // applies the same test.
    const bool group = index.column() == columnCount() - 1;
    return QAbstractTableModel::flags(index) | (group ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

bool GroupingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != columnCount() - 1) return false;
    bool whole = false;
    // The text is trimmed before parsing, so " 7 " gives 7. Text that is not a whole number, such
    // as "7.5" or "", leaves whole false, and the lambda throws before anything is written.
    const int group = value.toString().trimmed().toInt(&whole);
    const size_t r = static_cast<size_t>(index.row());
    const bool done = run_command(prompter_, [&] {
        if (!whole) throw std::invalid_argument(analysis::kGroupOutOfRange);
        if (by_type_) grouping_.set_group(devisions_.at(r), group);
        else grouping_.set_group(groups_.at(r), group);
    });
    // Only a completed write updates the cached row and notifies views; a refused edit keeps the
    // old group on screen.
    if (!done) return false;
    if (by_type_) devisions_[r].group = group;
    else groups_[r].group = group;
    emit dataChanged(index, index);
    return true;
}

TForm_devide::TForm_devide(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), grouping_(session.db(), session.lookups(), session.prompter()) {
    setObjectName("TForm_devide");
    set_help_topic(this, "lookportfolio");
    setWindowTitle(analysis::kGroupingCaption);
    // The refresh must come before the models, because each model loads its rows in its
    // constructor.
    run_command(session.prompter(), [&] { grouping_.refresh(); });
    left_ = new GroupingModel(grouping_, session.prompter(), false, this);
    right_ = new GroupingModel(grouping_, session.prompter(), true, this);

    auto* explain = new QGroupBox("说   明");
    auto* explain_layout = new QVBoxLayout(explain);
    auto* text = new QLabel(analysis::kGroupingExplanation);
    text->setWordWrap(true);
    explain_layout->addWidget(text);

    auto* grids = new QHBoxLayout;
    grids->addWidget(grid_box("当前组合及据代码划分", left_, "groups"));
    auto* right_column = new QVBoxLayout;
    right_column->addWidget(grid_box("据类型和期货期权品种的划分", right_, "devision"));
    right_column->addWidget(new QLabel("请先修改组号"));
    grids->addLayout(right_column);

    auto* buttons = new QHBoxLayout;
    add_command(buttons, "从持仓文件再生", "regenerate", this, &TForm_devide::regenerate);
    add_command(buttons, "分组:由右确定左", "apply", this, &TForm_devide::apply_right_to_left);
    add_command(buttons, "确定退出", "close", this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(760, 480);
}

void TForm_devide::regenerate() {
    run_command(session_.prompter(), [&] { grouping_.regenerate(); });
    // Regeneration changes only the division table, so only the right model reloads; the left one
    // waits for "分组:由右确定左".
    right_->reload();
}

void TForm_devide::apply_right_to_left() {
    run_command(session_.prompter(), [&] { grouping_.apply_right_to_left(); });
    // Applying the right-hand groups rewrites the left table, so only that model reloads.
    left_->reload();
}

void TForm_devide::closeEvent(QCloseEvent* event) {
    // closed() is emitted after the base handling; the optimisation window listens for it and
    // recomputes its current allocation.
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace durafin::app
