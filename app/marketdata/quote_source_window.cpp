#include "app/marketdata/quote_source_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/widgets/window_habits.h"
#include "app/widgets/controls.h"

namespace durafin::app {

namespace {

constexpr const char* kNote = "注：dbf, dos版汇金，胜龙，钱龙的代码表格式等未填处不必填写";

}  // namespace

QuoteSourceWindow::QuoteSourceWindow(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), table_(session.db(), "hq_path") {
    setObjectName("QuoteSourceWindow");
    setWindowTitle("行情软件文件路径和格式定义");
    model_ = std::make_unique<TableModel>(
        table_, session.db(), session.prompter(),
        std::vector<TableModel::Column>{{"HQCODE", "软件码"}, {"HQNAME", "软件名"}, {"PATH", "路径"},
                                        {"SHSUBPATH", "沪市K线相对路径"}, {"SZSUBPATH", "深市K线相对路径"},
                                        {"SHHEAD", "沪市K线文件前缀"}, {"SZHEAD", "深市K线文件前缀"},
                                        {"TAIL", "K线文件后缀"}, {"LENGTH", "K线文件记录长度"},
                                        {"TYPE", "价格数据类型"}, {"NOTE", "注释"}, {"SZSUBTAB", "深市代码表路径"},
                                        {"SZCODEFILE", "文件名"}, {"SZC1", "代码起点"}, {"SZCLEN", "代码长度"},
                                        {"SZN1", "名称起点"}, {"SZNLEN", "名称长度"}, {"SZLEN", "记录长度"},
                                        {"SHSUBTAB", "沪市代码表路径"}, {"SHCODEFILE", "文件名"}, {"SHC1", "代码起点"},
                                        {"SHCLEN", "代码长度"}, {"SHN1", "名称起点"}, {"SHNLEN", "名称长度"},
                                        {"SHLEN", "记录长度"}});
    grid_ = new QTableView;
    grid_->setObjectName("sources");
    bind_grid(*grid_, *model_);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(22);

    auto* buttons = new QHBoxLayout;
    add_command(buttons, "新建", "add_row", this, &QuoteSourceWindow::add_row);
    add_command(buttons, "删除", "delete_row", this, &QuoteSourceWindow::delete_row);
    add_command(buttons, "K线文件格式测试", "format_test", this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "K线文件格式测试");
        if (!file.isEmpty()) test_format(file);
    });
    add_command(buttons, "确定退出", "choose", this, &QuoteSourceWindow::choose_and_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(new QLabel(kNote));
    layout->addWidget(new QLabel("价格数据类型: (浮点0，胜龙1,建功2，钱龙3)"));
    layout->addLayout(buttons);
    resize(760, 360);
    close_on_escape(this);
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

QuoteSourceWindow::~QuoteSourceWindow() = default;

void QuoteSourceWindow::add_row() { append_and_edit(*grid_, *model_); }

void QuoteSourceWindow::delete_row() {
    const QModelIndex at = grid_->currentIndex();
    if (at.isValid()) model_->remove_row(at.row());
}

// The current row becomes the chosen source.
void QuoteSourceWindow::choose_and_close() {
    if (!model_->commit()) return;
    const QModelIndex at = grid_->currentIndex();
    if (at.isValid()) {
        const std::int64_t row = model_->record(at.row()).row_id();
        run_command(session_.prompter(), [&] { session_.quote_sources().choose_row(row); });
    }
    accept();
}

void QuoteSourceWindow::test_format(const QString& file) {
    if (!model_->commit()) return;
    const QModelIndex at = grid_->currentIndex();
    if (!at.isValid()) return;
    const std::int64_t row = model_->record(at.row()).row_id();
    run_command(session_.prompter(), [&] {
        session_.quote_sources().choose_row(row);
        session_.quote_sources().store_format(marketdata::test_day_format(file.toStdString(), session_.prompter()));
    });
    model_->reload();
    grid_->setCurrentIndex(model_->index(at.row(), 0));
}

}  // namespace durafin::app
