// The quote program definitions window ("行情软件文件路径和格式定义"): the rows of hq_path,
// one per quote program, edited in a grid under the labels of their fields, with the day-file
// format test that finds a program's record length and price encoding.
#pragma once

#include <QDialog>

#include <memory>

#include "app/models/table_model.h"
#include "core/shell/session.h"

class QTableView;

namespace durafin::app {

class QuoteSourceWindow : public QDialog {
    Q_OBJECT
public:
    explicit QuoteSourceWindow(shell::Session& session, QWidget* parent = nullptr);
    ~QuoteSourceWindow() override;

    QTableView* grid() const { return grid_; }
    // "K线文件格式测试" on a chosen day file: stores what the answers found in the current row.
    void test_format(const QString& file);

public slots:
    void add_row();      // "新建"
    void delete_row();   // "删除"
    void choose_and_close();  // "确定退出"

private:
    shell::Session& session_;
    tables::Table table_;
    std::unique_ptr<TableModel> model_;
    QTableView* grid_ = nullptr;
};

}  // namespace durafin::app
