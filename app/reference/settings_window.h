// The settings window ("设置证券类型和代码等窗口", TForm_set): five pages of reference
// tables (types, code/price list, brokers, code ranges, currencies), each with the
// commands that fill the table from the holdings or push its values into them. It lives
// for the whole login, hidden until shown, and stays on top.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "app/models/table_model.h"
#include "core/shell/session.h"

class QCheckBox;
class QLabel;
class QTabWidget;
class QTableView;

namespace durafin::app {

class TForm_set : public QDialog {
    Q_OBJECT
public:
    enum Page { kTypes, kCodes, kBrokers, kRanges, kCurrencies };

    explicit TForm_set(shell::Session& session, QWidget* parent = nullptr);
    ~TForm_set() override;

    // Shows the window on a page, not modally (the main window) or modally (the holdings
    // editor's "手工改价").
    void show_page(Page page);
    void exec_page(Page page);

    QTabWidget* pages() const { return pages_; }
    QTableView* grid(const char* table) const;
    QString settlement_label() const;

    // The commands, as their buttons run them. A command that `revalues` the holdings (it
    // changes prices, types or ratios in them) runs their recalculation in its transaction.
    void run(const std::function<void(reference::Settings&)>& command, bool revalues);
    void make_settlement_currency();  // "更改结算货币为光标所指"

signals:
    // Holdings rows were written and recalculated: the main window lists them again.
    void holdings_changed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Grid;
    QWidget* build_page(const std::vector<Grid*>& grids, const std::vector<QWidget*>& buttons, QWidget* top = nullptr);
    Grid* add_grid(const char* table, const char* order, std::vector<TableModel::Column> columns, bool shared);
    QWidget* button(const char* caption, const char* name, const char* hint, std::function<void()> command);
    QWidget* help_button(const char* topic);
    QWidget* close_button();
    void reload();
    void show_settlement();
    // The types page's "红利税按持股期限计算" shows and sets the option of the type under
    // the cursor.
    std::string current_type() const;
    void show_type_option();
    void set_type_option(bool on);

    shell::Session& session_;
    QTabWidget* pages_ = nullptr;
    QLabel* settlement_ = nullptr;
    Grid* types_ = nullptr;
    QCheckBox* dividend_tax_ = nullptr;
    std::vector<std::unique_ptr<Grid>> grids_;
};

}  // namespace durafin::app
