// The holdings editor (TForm2): the holdings table in a grid, its open rows or its closed
// rows, edited by hand and written when the row is left; the recalculation with its two
// total labels, copied and blank rows, names filled in, the text report, new fund accounts
// and the import of the older holdings file. It lives for the whole login, hidden until
// shown, and reads the holdings only when it is first shown; closing it recalculates and
// tells the main window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/table_model.h"
#include "core/ledger/holdings_edit.h"
#include "core/shell/session.h"
#include "core/tables/table.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

namespace durafin::app {

// Prints text lines in `font`, starting a new page when the next line does not fit.

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(shell::Session& session, QWidget* parent = nullptr);
    ~TForm2() override;

    QTableView* grid() const { return grid_; }
    TableModel& model();  // the grid's rows, read on first use
    ledger::EditorView view() const { return view_; }

    // Where "打印报告" sends the report: to a printer (by default through the print dialog)
    // or to the file chosen from the suggested one (by default the save dialog; an empty
    // answer gives up).
    std::function<void(const std::vector<std::string>& lines)> print_report;
    std::function<QString(const QString& suggested)> choose_report_file;

    // "持仓编辑" of the main window: reads the holdings again, goes to the open row with
    // these values of QSDM, ZJZH, GDDM, CODE and AMT when there is one, and shows the window.
    void open_at(const std::vector<std::string>& key);

    // The rows are read before the window first shows, so that its grid has its columns.
    void setVisible(bool visible) override;

    // The font the report is printed in: fixed pitch, Chinese two Latin characters wide.

public slots:
    void set_view(ledger::EditorView view);  // "显示持仓记录" / "显示平仓记录"
    void delete_row();                       // "删除"
    void copy_row();                         // "复制记录"
    void insert_row();                       // "插入空白"
    void fill_names();                       // "补充汉字"
    void up_calc();                          // "更新计算"
    void print();                            // "打印报告"
    void new_fund_account();                 // "新建资金帐户"
    void import_old();                       // "拷贝数据"
    void show_help();                        // "帮助"

signals:
    // The window has closed after its recalculation: the main window reopens its lists.
    void closed();
    // "手工改价": the settings window on its code/price page, modally.
    void price_settings_requested();
    // "新定义" of the new fund account window: the settings window on its currency page.
    void currency_settings_requested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_choice();
    QWidget* build_buttons();
    void reload();
    tables::Table& table();
    std::int64_t current_row_id();
    bool go_to_row_id(std::int64_t id, int column = 0);
    void show_stored_totals();

    shell::Session& session_;
    std::unique_ptr<tables::Table> table_;
    std::unique_ptr<TableModel> model_;
    ledger::EditorView view_ = ledger::EditorView::Holdings;
    QTableView* grid_ = nullptr;
    QGroupBox* grid_box_ = nullptr;
    QButtonGroup* choice_ = nullptr;
    QPushButton* recalc_ = nullptr;
    QPushButton* set_prices_ = nullptr;
    QLabel* zzc_ = nullptr;
    QLabel* zzz_ = nullptr;
};

}  // namespace durafin::app
