// The quote program definitions window ("行情软件文件路径和格式定义"): one row of hq_path at a
// time, edited field by field under the labels of its fields; the list at the left moves
// between the rows (one per quote program, shown by key). A row's edit is written when
// another row is taken, on "新建" and on "确定退出", as a form over a table does. The day-file
// format test finds a program's record length and price encoding.
#pragma once

#include <QDialog>

#include <memory>

#include "app/models/table_model.h"
#include "core/shell/session.h"

class QDataWidgetMapper;
class QGridLayout;
class QGroupBox;
class QListView;

namespace durafin::app {

class QuoteSourceWindow : public QDialog {
    Q_OBJECT
public:
    explicit QuoteSourceWindow(shell::Session& session, QWidget* parent = nullptr);
    ~QuoteSourceWindow() override;

    QListView* rows() const { return rows_; }
    // Makes a row of the list the one shown and edited (its place in the list).
    void go_to(int row);
    int current_row() const;
    // "K线文件格式测试" on a chosen day file: stores what the answers found in the shown row.
    void test_format(const QString& file);

public slots:
    void add_row();           // "新建"
    void delete_row();        // "删除"
    void choose_and_close();  // "确定退出"

private:
    void row_changed(const QModelIndex& current, const QModelIndex& previous);
    bool take_boxes();
    bool store_edit();
    void add_field(QGridLayout* grid, int row, int column, const char* field, const char* label);
    QGroupBox* code_table_box(const char* caption, const char* prefix);

    shell::Session& session_;
    tables::Table table_;
    std::unique_ptr<TableModel> model_;
    QDataWidgetMapper* mapper_ = nullptr;
    QListView* rows_ = nullptr;
};

}  // namespace durafin::app
