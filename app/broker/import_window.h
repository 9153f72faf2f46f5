// The broker import window (TForm_import, "导入交割单和对帐"): a broker's trade record or a
// futures statement read into a grid whose titles name the file's column each field came
// from; page "导入" previews what booking it into the chosen fund account would do (a dry
// run) and then books it; page "对帐" compares the file with the book without writing. The
// reading, booking and comparing are the core's; this window only shows them.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "core/broker/booking.h"
#include "core/broker/statement.h"
#include "core/broker/trade_row.h"
#include "core/ledger/order_form.h"
#include "core/shell/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;

namespace durafin::app {

class QueryModel;

class TForm_import : public QWidget {
    Q_OBJECT
public:
    explicit TForm_import(shell::Session& session, QWidget* parent = nullptr);

    QLineEdit* file_box() const { return file_; }
    QTabWidget* pages() const { return pages_; }
    QTableView* grid(const char* name) const;
    QString label(const char* name) const;
    // Whether a file has been read and is shown.
    bool has_file() const { return trades_.has_value() || statement_.has_value(); }

public slots:
    void choose_file();  // "选择文件…": a file dialog, then the file read
    void read_file();    // "读文件": the file named in the box read and shown
    void preview();      // "预览": the import as a dry run
    void import();       // "导入": asks, then books the file
    void reconcile();    // "对帐": the differences between the file and the book
    void show_help();    // "帮助"

signals:
    // The window closed after it booked a file: the main window re-runs its lists.
    void changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_account();
    QWidget* build_import_page();
    QWidget* build_reconcile_page();
    void fill_brokers();
    void fill_accounts();
    void fill_shareholders();
    broker::FundAccountKey fund_account() const;  // the broker code and account chosen
    // Stops with its message when no file has been read or no fund account is chosen.
    void check_ready();
    broker::ImportOptions options(bool dry_run) const;
    // Runs the import of the file read (trade record or statement) with these options.
    broker::ImportResult run_import(const broker::ImportOptions& options);
    void show_outcomes(const broker::ImportResult& result, const char* heading);
    void show_trade_reconciliation();
    void show_statement_reconciliation();
    void clear_results();

    shell::Session& session_;
    ledger::OrderForm accounts_;  // the book's brokers, accounts and shareholder codes, as the order window lists them
    std::optional<broker::TradeFile> trades_;
    std::optional<broker::Statement> statement_;
    bool booked_ = false;

    QLineEdit* file_ = nullptr;
    QLabel* layout_ = nullptr;
    QComboBox* broker_ = nullptr;
    QComboBox* account_ = nullptr;
    QComboBox* shareholder_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QueryModel* rows_ = nullptr;
    QueryModel* outcomes_ = nullptr;
    QueryModel* differences_ = nullptr;
    QueryModel* balances_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* verdict_ = nullptr;
};

}  // namespace durafin::app
