// The order window (TForm_chuli, "手工委托处理窗口"): enters a buy, a sell, a short open or a
// short close as a pending order, and cancels or confirms a pending order picked in the
// main window. Its logic is the order form of the core; the window copies the boxes into
// the form, runs the form and shows what the form gives back. It lives for the whole
// login, hidden until the main window opens it, reads its picker lists each time it
// opens, and stays on top of the other windows.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "core/common/dates.h"
#include "core/ledger/order_form.h"
#include "core/shell/holdings_view.h"
#include "core/shell/session.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace durafin::app {

class TForm_gpdm;

class TForm_chuli : public QWidget {
    Q_OBJECT
public:
    TForm_chuli(shell::Session& session, TForm_gpdm* stock_codes, QWidget* parent = nullptr);
    ~TForm_chuli() override;

    ledger::OrderForm& form() { return form_; }

    // Fills the window from a row of the main window's order list, in confirm mode for an
    // unconfirmed order and in new-order mode otherwise.
    void open(const shell::OrderRequest& request);

public slots:
    void toggle_mode();           // "<" / ">"
    void new_order_mode();        // a double click on the order number or the code
    void choose_side(int id);     // the long/short choice
    void choose_broker();         // the broker picker
    void choose_account();        // the fund-account picker
    void choose_type(int index);  // the type list
    void code_typed(const QString& code);
    void price_typed(const QString& price);
    void query();  // "查询": the stock code window
    void stock_chosen(const QString& code, const QString& name, const QString& price);
    void buy();           // "买入或做多开仓" / "卖空开仓"
    void sell();          // "卖出或做多平仓" / "卖空平仓"
    void cancel_order();  // "取消委托"
    void confirm();       // "确认结算"
    void show_help();     // "帮助"

signals:
    // The window has closed after its recalculation: the main window refreshes its lists
    // and goes to the order (form().fields, form().last_order_number()).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_fields();
    QWidget* build_buttons();
    void refresh();
    void read_boxes();
    void show_form();
    void show_pickers();
    void run_and_close(const std::function<void()>& command);

    shell::Session& session_;
    ledger::OrderForm form_;
    QPointer<TForm_gpdm> stock_codes_;

    QComboBox* broker_ = nullptr;
    QComboBox* account_ = nullptr;
    QComboBox* gddm_ = nullptr;
    QLineEdit* wth_ = nullptr;
    QLineEdit* trade_date_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* lx_ = nullptr;
    QComboBox* types_ = nullptr;
    QButtonGroup* side_ = nullptr;
    QPushButton* query_ = nullptr;
    QPushButton* buy_ = nullptr;
    QPushButton* short_open_ = nullptr;
    QPushButton* sell_ = nullptr;
    QPushButton* short_close_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QLabel* qs_label_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLabel* funds_label_ = nullptr;
    QLabel* buyable_label_ = nullptr;
    QLabel* margin_label_ = nullptr;
    QLabel* currency_label_ = nullptr;
    QLabel* rate_label_ = nullptr;
};

}  // namespace durafin::app
