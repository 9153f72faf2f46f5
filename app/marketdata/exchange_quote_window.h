// The exchange quote file window: helps download the exchanges' two quote files (links
// built from the addresses of SJLJ.TXT), shows them beside the all-stocks list, and reads
// them into the list. A new one opens each time, not modally.
#pragma once

#include <QWidget>

#include <memory>

#include "app/models/table_model.h"
#include "core/shell/session.h"

class QComboBox;
class QLabel;
class QStandardItemModel;
class QTableView;
class QTextBrowser;

namespace durafin::app {

class ExchangeQuoteWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExchangeQuoteWindow(shell::Session& session, QWidget* parent = nullptr);
    ~ExchangeQuoteWindow() override;

    QTextBrowser* links() const { return links_; }
    QString progress() const;

public slots:
    void update_stock_list();  // "更新所有股票价格表"
    void address_chosen(const QString& address);

signals:
    void holding_prices_requested();  // "修改持仓价格": the settings window

private:
    void show_files();

    shell::Session& session_;
    tables::Table stocks_;
    std::unique_ptr<TableModel> stocks_model_;
    QComboBox* addresses_ = nullptr;
    QTextBrowser* links_ = nullptr;
    QLabel* progress_ = nullptr;
    QStandardItemModel* shanghai_ = nullptr;
    QStandardItemModel* shenzhen_ = nullptr;
};

}  // namespace durafin::app
