// The fund ledger window (Tform_fund): the ledger in an editable grid, kept consistent by
// its recalculation (run on every showing), with compression, names, the printed report,
// the performance chart and the commands that are present but hidden. It lives for the
// whole login, hidden until shown.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/models/table_model.h"
#include "core/shell/session.h"
#include "core/tables/table.h"

class QPushButton;
class QTableView;

namespace durafin::app {

class TForm_draw;
class TForm_fundreport;

class Tform_fund : public QWidget {
    Q_OBJECT
public:
    Tform_fund(shell::Session& session, TForm_draw* chart, QWidget* parent = nullptr);
    ~Tform_fund() override;

    QTableView* grid() const { return grid_; }
    TableModel& model() { return *model_; }
    std::int64_t current_row_id() const;
    TForm_fundreport* management_window() const { return management_; }

    // Where "打印报告" sends the lines (by default the print dialog).
    std::function<void(const std::vector<std::string>& lines)> print_report;
    // "资金转帐": opens the transfer window of the main window.
    std::function<void()> open_transfer;

public slots:
    void recalculate();      // "重算基金价格"
    void compress();         // "压缩文件"
    void fill_names();       // "补充汉字"
    void print();            // "打印报告"
    void delete_row();       // "删除"
    void show_chart();       // "看业绩比较"
    void correct();          // "校正操作" (hidden)
    void explain_codes();    // "代码解释" (hidden)
    void lower();            // "lower" (hidden)
    void add_num();          // "add num" (hidden)
    void import_old();       // "拷贝数据" (hidden)
    void reward();           // "奖励" (hidden)
    void show_help();        // "帮助"
    void show_management();  // "基金管理"

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_buttons();
    void reload(std::int64_t row_id);

    shell::Session& session_;
    TForm_draw* chart_;
    tables::Table table_;
    std::unique_ptr<TableModel> model_;
    QTableView* grid_ = nullptr;
    TForm_fundreport* management_ = nullptr;
};

}  // namespace durafin::app
