// The stock code window ("股票代码窗口"): browses and edits the all-stocks list in code
// order, narrowed by a code pattern, finds a stock by code, name or pinyin initials, and
// hands the chosen security to the order window (a double-click or Enter chooses too; the
// list is edited only through its edit button). It lives for the whole login, hidden until
// shown.
#pragma once

#include <QWidget>

#include <memory>

#include "app/models/table_model.h"
#include "core/common/prompter.h"
#include "core/tables/table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace durafin::app {

class TForm_gpdm : public QWidget {
    Q_OBJECT
public:
    TForm_gpdm(tables::Database& db, Prompter& prompter, QWidget* parent = nullptr);
    ~TForm_gpdm() override;

    QTableView* grid() const { return grid_; }
    TableModel& model() { return *model_; }

public slots:
    void filter_changed(const QString& text);  // "代码限制："
    void search(const QString& text);          // "查找：" goes to the first matching row
    void find_next();                          // Enter in "查找：": the next matching row
    void edit_cell();                          // "修改"
    void delete_row();                         // "删一行"
    void insert_row();                         // "插一行"
    void choose();                             // "确定退出"
    void show_help();                          // "帮助"

signals:
    // "确定退出": the current row's code, name and price (as text) for the order window.
    void chosen(const QString& code, const QString& name, const QString& price);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    int current_row() const;
    // Goes to the first row from `start` on (wrapping round) that the search box finds.
    void find_from(int start);

    Prompter& prompter_;
    tables::Table table_;
    std::unique_ptr<TableModel> model_;
    QComboBox* filter_ = nullptr;
    QTableView* grid_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* search_note_ = nullptr;
};

}  // namespace durafin::app
