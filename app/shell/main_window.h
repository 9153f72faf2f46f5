// The main window of a logged-in account (TForm7): the holdings lists "目录" and "明细" in
// three display choices, and the commands of the account. It owns the Session and the
// account's long-lived windows: closing it logs out.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

#include "app/analysis/performance_chart_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/transfer_window.h"
#include "app/ledger/holdings_editor.h"
#include "app/ledger/order_window.h"
#include "app/reference/settings_window.h"
#include "app/reference/stock_code_window.h"
#include "app/shell/order_program_window.h"
#include "core/shell/holdings_view.h"
#include "core/shell/session.h"

class QButtonGroup;
class QModelIndex;
class QTableView;

namespace durafin::app {

class QueryModel;

class TForm7 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm7(std::unique_ptr<shell::Session> session, QWidget* parent = nullptr);
    ~TForm7() override;

    shell::Session& session() { return *session_; }  // while the window is open
    shell::HoldingsView& holdings_view() { return *view_; }
    TForm_gpdm* stock_code_window() const { return stock_codes_; }
    TForm2* holdings_editor() const { return editor_; }
    TForm_chuli* order_window() const { return order_window_; }
    Tform_fund* fund_window() const { return fund_; }
    TForm_draw* chart_window() const { return chart_; }
    TForm_wt* order_program_window() const { return order_program_; }
    TForm_move* transfer_window() const { return transfer_; }
    TForm_set* settings_window() const { return settings_; }

    // Refreshes after another window changed the holdings: `reopen` re-runs both lists,
    // `up_open` also rebuilds their SQL and the master titles for the display choice.
    void reopen();
    void up_open();
    void set_display_choice(shell::DisplayChoice choice);  // as a click on "显示选择"

    // The current row of the lower list (its first row when none is current).
    int detail_row() const;
    // What "委托记录处理" hands to the order window for the current detail row. With an
    // empty detail list it shows its message, lists by code and gives nothing.
    std::optional<shell::OrderRequest> order_request_for_current_row();
    // After an order command: rebuilds the lists, puts the upper list on the security
    // (listing by code) or on the fund account (listing by account), and the lower list on
    // the row with this order number and code when it is there.
    void show_order(const ledger::OrderFields& order, const std::string& wth);

public slots:
    void log_out();  // "退出系统" button: back to the login window
    void quit();     // menu "退出系统": ends the program
    void show_help();
    void explain_buttons();              // "按钮说明"
    void manage_accounts();              // "添加删除管理帐户"
    void edit_report();                  // "用写字板编辑业绩报告"
    void edit_holdings();                // "持仓编辑"
    void process_order();                // "委托记录处理"
    void show_fund();                    // "基金计算管理"
    void show_fund_management();         // "一步进入基金管理窗口": the fund window, then its "基金管理"
    void show_performance();             // "看业绩比较"
    void show_statistics();              // "看组合和盈亏": a new statistics window
    void show_optimisation();            // "组合优化模拟": a new optimisation window
    void show_transfer();                // "资金转帐": the transfer window, created once
    void show_corporate_actions();       // "分红配股处理"
    void show_broker_import();           // "导入交割单和对帐": a new broker import window
    void show_year_report();             // "年度收益报告": a new yearly report window
    void change_password();              // "改口令"
    void copy_files();                   // "拷贝文件": this window closes, then the file copy window opens
    void show_order_program_settings();  // "设置链接程序名和路径"
    void start_order_program();          // "软件链接"
    void update_prices();  // F8 and its speed button: the fund's recalculation, the list prices into the holdings, the
                           // lists again
    void show_settings();  // "设置证券类型和代码等" (F5)
    void show_exchange_quotes();  // "根据交易所行情文件更新价格" (F7)
    void show_quote_update();     // "更新价格" and "读行情软件收市价" (F9)

signals:
    // The window has closed and the session has ended; `quit` when the program is to end.
    void closed(bool quit);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_lists();
    QWidget* build_choice();
    QWidget* build_buttons();
    void build_speed_buttons();
    void build_menu();
    void show_lists();
    void master_row_changed(const QModelIndex& current);
    void show_topic(const char* topic);
    void close_account_windows();

    std::unique_ptr<shell::Session> session_;
    std::unique_ptr<shell::HoldingsView> view_;
    QPointer<TForm_gpdm> stock_codes_;
    QPointer<TForm2> editor_;
    QPointer<TForm_chuli> order_window_;
    QPointer<TForm_draw> chart_;
    QPointer<Tform_fund> fund_;
    QPointer<TForm_wt> order_program_;
    QPointer<TForm_move> transfer_;
    QPointer<TForm_set> settings_;
    QueryModel* master_model_ = nullptr;
    QueryModel* detail_model_ = nullptr;
    QTableView* master_ = nullptr;
    QTableView* detail_ = nullptr;
    QButtonGroup* choice_ = nullptr;
    bool showing_lists_ = false;  // the master's current row is being restored, not moved
    bool quitting_ = false;
};

}  // namespace durafin::app
