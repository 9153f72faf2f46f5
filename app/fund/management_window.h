// The fund management window (TForm_fundreport, "基金管理窗口"): the investors' summary and
// detail under a display choice with the investor commands and papers, the commission and
// type pages, the money of each broker fund account against its holdings, the report
// settings and the address book. Opened from the fund window, created once, then only shown.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/models/query_model.h"
#include "core/fund/management.h"
#include "core/shell/session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace durafin::app {

class CommissionPage;
class TypePage;

class TForm_fundreport : public QWidget {
    Q_OBJECT
public:
    explicit TForm_fundreport(shell::Session& session, QWidget* parent = nullptr);

    QTabWidget* pages() const { return pages_; }
    QTableView* summary() const { return summary_; }
    QTableView* detail() const { return detail_; }
    const QueryModel& detail_model() const { return detail_model_; }
    fund::Display display() const { return display_; }
    void set_display(fund::Display d);
    // Puts the summary on an investor ("按拼音码找投资人:").
    void find_investor(const std::string& code);
    std::string investor() const;

    // Where the papers go. `stem` names the proposed file of the three papers that ask
    // printer or file; it is empty for the reports that go to the printer. By default the
    // question, then the print dialog or the save dialog.
    std::function<void(const std::vector<std::string>& lines, const std::string& stem)> print_report;
    // Opens the cash entry window (by default modal); tests may answer it.
    std::function<void(QDialog& window)> run_cash_window;

signals:
    void closed();  // the fund window moves to its last row

public slots:
    void reopen();           // the investor views again, on the same investor
    void settle();           // "撤资处理"
    void cash_in_out();      // "帐户资金进出"
    void print_voucher();    // "打印投资单据"
    void print_statement();  // "打印阶段报告"
    void print_summary();    // "打印总报表"
    void print_setup();      // "打印设置"
    void print_account();    // "打印报告"
    void print_addresses();  // "打印通讯录"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* investors_page();
    QWidget* accounts_page();
    QWidget* settings_page();
    QWidget* address_page();
    void show_detail();
    // The selected account's movements and figures; from the holdings listing given, else
    // read again.
    void show_account(const tables::QueryResult* held = nullptr);
    void reload_addresses();
    void address_command(const std::function<void(std::int64_t entry)>& command);
    // "删除": the entry, once the user has said yes to the question naming it.
    void remove_address(std::int64_t entry);
    void print_or_save(const std::vector<std::string>& lines, const std::string& stem);
    void help(const char* topic);

    shell::Session& session_;
    fund::Display display_ = fund::Display::Unsettled;
    bool reopening_ = false;  // reopen() is filling the grids
    QTabWidget* pages_ = nullptr;
    QComboBox* choice_ = nullptr;
    QueryModel summary_model_, detail_model_, accounts_model_, holdings_model_, address_model_;
    QueryModel movements_model_;  // the money movements of the selected fund account
    QTableView* summary_ = nullptr;
    QTableView* detail_ = nullptr;
    QTableView* accounts_ = nullptr;
    QTableView* holdings_ = nullptr;
    QTableView* movements_ = nullptr;
    QTableView* addresses_ = nullptr;
    QLabel* account_lines_ = nullptr;
    QCheckBox* account_detail_ = nullptr;
    QComboBox* fund_names_ = nullptr;
    QLabel* fund_name_ = nullptr;
    QLineEdit* title_ = nullptr;
    QCheckBox* all_records_ = nullptr;
    QCheckBox* brief_box_ = nullptr;
    QPlainTextEdit* brief_ = nullptr;
    QComboBox* address_order_ = nullptr;
    TypePage* types_ = nullptr;
    CommissionPage* commission_ = nullptr;
};

}  // namespace durafin::app
