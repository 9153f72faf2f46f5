// The quote update window ("更新行情数据"): choose a quote program, then read its day files
// and code tables into the holdings, the stock list and the index levels, or only list what
// was read. A new one opens each time, stays on top, not modally.
#pragma once

#include <QWidget>

#include "core/marketdata/quote_sources.h"
#include "core/shell/session.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace durafin::app {

class QuoteUpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit QuoteUpdateWindow(shell::Session& session, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    marketdata::Display display() const;
    void set_display(marketdata::Display d);

public slots:
    void source_chosen(int index);  // "行情数据源："
    void change_path();             // "改路径"
    void update_holdings();         // "更新我的股票价"
    void update_stock_list();       // "更新所有股票价"
    void supplement_codes();        // "更新(补充)代码表"
    void read_dbf();                // "read dbf"
    void read_price();              // "读价格函数"
    void read_code_table();         // "读代码表"

signals:
    void holdings_changed();  // the main window lists the holdings again

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reload_sources();
    void show_source();
    void show_lines(const std::vector<std::string>& lines);
    void fit_height();

    shell::Session& session_;
    QComboBox* sources_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* note_ = nullptr;
    QButtonGroup* display_ = nullptr;
    QCheckBox* prices_ = nullptr;
    QCheckBox* index_ = nullptr;
    QCheckBox* codes_ = nullptr;
    QCheckBox* experiment_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace durafin::app
