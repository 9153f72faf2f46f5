#include "app/marketdata/quote_source_window.h"

#include <QDataWidgetMapper>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "app/widgets/window_habits.h"

namespace durafin::app {

namespace {

constexpr const char* kNote = "注：dbf, dos版汇金，胜龙，钱龙的代码表格式等未填处不必填写";
constexpr const char* kTypes = "(浮点0，胜龙1,建功2，钱龙3)";
constexpr const char* kDeleteQuestion = "删除这个行情软件的定义吗？";

// The fields the form edits, in the model's column order; the key comes first, as the list
// of rows shows it. `NOW` is set by choosing a source, not typed.
const std::vector<std::string>& form_fields() {
    static const std::vector<std::string> fields{
        "HQCODE",   "HQNAME",     "PATH",     "NOTE",       "SHSUBPATH", "SZSUBPATH", "SHHEAD", "SZHEAD", "TAIL",
        "LENGTH",   "TYPE",       "SZSUBTAB", "SZCODEFILE", "SZC1",      "SZCLEN",    "SZN1",   "SZNLEN", "SZLEN",
        "SHSUBTAB", "SHCODEFILE", "SHC1",     "SHCLEN",     "SHN1",      "SHNLEN",    "SHLEN"};
    return fields;
}

int column_of(const std::string& field) {
    const auto& f = form_fields();
    return static_cast<int>(std::find(f.begin(), f.end(), field) - f.begin());
}

std::vector<TableModel::Column> form_columns() {
    std::vector<TableModel::Column> columns;
    for (const std::string& f : form_fields()) columns.push_back({f, QString::fromStdString(f)});
    return columns;
}

}  // namespace

QuoteSourceWindow::QuoteSourceWindow(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), table_(session.db(), "hq_path") {
    setObjectName("QuoteSourceWindow");
    set_help_topic(this, "fordata");
    setWindowTitle("行情软件文件路径和格式定义");
    model_ = std::make_unique<TableModel>(table_, session.db(), session.prompter(), form_columns());
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_.get());
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);

    rows_ = new QListView;
    rows_->setObjectName("rows");
    rows_->setModel(model_.get());
    rows_->setModelColumn(column_of("HQCODE"));
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setFixedWidth(90);
    connect(rows_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &QuoteSourceWindow::row_changed);

    auto* grid = new QGridLayout;
    add_field(grid, 0, 0, "HQCODE", "软件码");
    add_field(grid, 0, 2, "HQNAME", "软件名");
    add_field(grid, 1, 0, "PATH", "路径");
    add_field(grid, 2, 0, "NOTE", "注释");
    add_field(grid, 3, 0, "SHSUBPATH", "沪市K线相对路径");
    add_field(grid, 3, 2, "SZSUBPATH", "深市K线相对路径");
    add_field(grid, 4, 0, "SHHEAD", "沪市K线文件前缀");
    add_field(grid, 4, 2, "SZHEAD", "深市K线文件前缀");
    add_field(grid, 5, 0, "TAIL", "K线文件后缀");
    add_field(grid, 5, 2, "LENGTH", "K线文件记录长度");
    add_field(grid, 6, 0, "TYPE", "价格数据类型");
    grid->addWidget(new QLabel(kTypes), 6, 2, 1, 2);
    auto* tables = new QHBoxLayout;
    tables->addWidget(code_table_box("深市代码表", "SZ"));
    tables->addWidget(code_table_box("沪市代码表", "SH"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    add_command(buttons, "新建", "add_row", this, &QuoteSourceWindow::add_row);
    add_command(buttons, "删除", "delete_row", this, &QuoteSourceWindow::delete_row);
    add_command(buttons, "K线文件格式测试", "format_test", this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "K线文件格式测试");
        if (!file.isEmpty()) test_format(file);
    });
    add_command(buttons, "确定退出", "choose", this, &QuoteSourceWindow::choose_and_close);

    auto* form = new QVBoxLayout;
    form->addLayout(grid);
    form->addLayout(tables);
    form->addWidget(new QLabel(kNote));
    form->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(rows_);
    body->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, sizeHint().height());
    close_on_escape(this);

    // The chosen source first.
    int start = 0;
    run_command(session_.prompter(), [&] {
        if (auto now = session_.quote_sources().current())
            for (int r = 0; r < model_->rowCount(); ++r)
                if (model_->record(r).row_id() == now->row_id) start = r;
    });
    go_to(start);
}

QuoteSourceWindow::~QuoteSourceWindow() = default;

// A labelled edit box of one field, in two cells of the grid (wide fields take the whole line).
void QuoteSourceWindow::add_field(QGridLayout* grid, int row, int column, const char* field, const char* label) {
    QLineEdit* edit = named_box(field);
    stop_at_width(*edit, table_.def(), field);
    mapper_->addMapping(edit, column_of(field));
    grid->addWidget(new QLabel(label), row, column);
    const bool whole_line = std::string(field) == "PATH" || std::string(field) == "NOTE";
    grid->addWidget(edit, row, column + 1, 1, whole_line ? 3 : 1);
}

// The layout of one exchange's code table: its folder and file, and where code and name lie
// in its records.
QGroupBox* QuoteSourceWindow::code_table_box(const char* caption, const char* prefix) {
    auto* box = new QGroupBox(caption);
    auto* grid = new QGridLayout(box);
    const std::string p = prefix;
    const std::pair<std::string, const char*> fields[] = {
        {p + "SUBTAB", "路径"}, {p + "CODEFILE", "文件名"}, {p + "C1", "代码起点"}, {p + "CLEN", "代码长度"},
        {p + "N1", "名称起点"}, {p + "NLEN", "名称长度"},   {p + "LEN", "记录长度"}};
    int row = 0;
    for (const auto& [field, label] : fields) {
        QLineEdit* edit = named_box(field.c_str());
        stop_at_width(*edit, table_.def(), field);
        mapper_->addMapping(edit, column_of(field));
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    return box;
}

void QuoteSourceWindow::go_to(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        mapper_->setCurrentIndex(-1);
        return;
    }
    rows_->setCurrentIndex(model_->index(row, column_of("HQCODE")));
    mapper_->setCurrentIndex(row);  // also when the list stood there already
}

int QuoteSourceWindow::current_row() const { return mapper_->currentIndex(); }

// Leaving a row writes what was typed into it.
void QuoteSourceWindow::row_changed(const QModelIndex& current, const QModelIndex& previous) {
    take_boxes();
    model_->current_row_changed(current, previous);
    mapper_->setCurrentIndex(current.row());
}

// Puts what the boxes hold into the shown row's edit; false when a value was refused (its
// message shown, its box back to the row's value).
bool QuoteSourceWindow::take_boxes() {
    const int row = current_row();
    if (row < 0) return true;
    // Every box is read first: each value taken refreshes all boxes from the row.
    std::vector<std::pair<int, QString>> typed;
    for (int column = 0; column < model_->columnCount(); ++column)
        if (auto* box = qobject_cast<QLineEdit*>(mapper_->mappedWidgetAt(column)))
            typed.emplace_back(column, box->text());
    bool taken = true;
    for (const auto& [column, text] : typed) taken = model_->setData(model_->index(row, column), text) && taken;
    return taken;
}

// Writes the shown row's pending edit; false (its message shown) when it could not be written.
bool QuoteSourceWindow::store_edit() {
    const bool taken = take_boxes();
    return model_->commit() && taken;
}

void QuoteSourceWindow::add_row() {
    if (!store_edit()) return;
    go_to(model_->append_row());
}

void QuoteSourceWindow::delete_row() {
    const int row = current_row();
    if (row < 0) return;
    const tables::Record r = model_->record(row);
    if (!ask_delete(session_.prompter(), kDeleteQuestion, named_row({r.text("HQCODE"), r.text("HQNAME")}))) return;
    model_->remove_row(row);
    go_to(std::min(row, model_->rowCount() - 1));
}

// The shown row becomes the chosen source; a new row left empty is dropped, not chosen.
void QuoteSourceWindow::choose_and_close() {
    const int rows = model_->rowCount();
    if (!store_edit()) return;
    const int row = current_row();
    if (row >= 0 && model_->rowCount() == rows) {
        const std::int64_t id = model_->record(row).row_id();
        if (!run_command(session_.prompter(), [&] { session_.quote_sources().choose_row(id); })) return;
    }
    accept();
}

void QuoteSourceWindow::test_format(const QString& file) {
    const int row = current_row();
    if (row < 0 || !store_edit()) return;
    const std::int64_t id = model_->record(row).row_id();
    run_command(session_.prompter(), [&] {
        session_.quote_sources().store_format(id, marketdata::test_day_format(file.toStdString(), session_.prompter()));
    });
    model_->reload();
    go_to(row);
}

}  // namespace durafin::app
