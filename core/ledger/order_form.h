// The order window's own logic, without widgets: its two modes and which controls they
// enable, the long/short choice, the picker lists walked in holdings order, the cash and
// buyable-quantity labels, code and price typing, and the commands, each followed by the
// holdings recalculation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ledger/orders.h"

namespace durafin::ledger {

enum class OrderMode { NewOrder, Confirm };

inline constexpr const char* kShortRefused =
    "该类型不许卖空；你需要改变类型或进入类型设置窗口把该类型的可卖空字段由“否”改为“是”";
inline constexpr const char* kZeroListPrice = "该股价格表中价格0,可能是因为停牌。";

// "可用资金：…万元" for first-row cash A and pooled cash B.
std::string available_funds_text(std::int64_t a, std::int64_t b);
// "可买股票：…股" at price p; "?????" counts when p is 0.
std::string buyable_text(std::int64_t a, std::int64_t b, double p);
// "保证金:" + the first five characters of the margin ratio + "倍".
std::string margin_text(float ratio);

// Runs an order command, then the holdings recalculation whatever the command's outcome,
// as one command: an unexpected error in either undoes both. A documented stop of the
// recalculation shows its message and leaves the order command done.
void with_recalculation(Holdings& holdings, const std::function<void()>& command);

// A type of the type table as the type picker lists it.
struct TypeChoice {
    std::string lx, lxm;
};

class OrderForm {
public:
    struct Enabled {
        bool code, wth, trade_date, query, long_short, long_commands, short_commands, cancel, confirm;
        std::string toggle;  // ">" in new-order mode, "<" in confirm mode
    };

    OrderForm(Orders& orders, Holdings& holdings, reference::StockList& stocks, Clock& clock);

    OrderFields fields;                     // the window's boxes
    std::string name_label;                 // the security's name
    std::vector<std::string> account_list;  // the fund-account picker's list, as last walked
    std::vector<std::string> shareholders;  // the shareholder picker's list, as last walked
    std::string broker_label;               // "券商:" + the broker's name
    std::string funds_label, buyable_label, margin_label, currency_label, rate_label;

    // Fills the form from the main window's order list row and sets its mode.
    void open(const OrderFields& row, bool confirm, bool long_side);
    void set_mode(OrderMode mode);
    void toggle();
    OrderMode mode() const { return mode_; }
    Enabled enabled() const;

    // The long/short choice; short is refused (with its message) for a type that may not
    // be sold short, and the choice returns to long. Gives the side now chosen.
    bool choose_long(bool long_side);
    bool long_side() const { return long_side_; }

    // Broker label, accounts, cash labels, buyable counts, shareholder codes, margin label.
    void show();
    // A broker picked: its label and accounts (an account of another broker gives way to the
    // first of this one), then as account_chosen.
    void broker_chosen();
    // An account picked: its shareholder codes; the box shows the last of them.
    void account_chosen();
    void code_typed(const std::string& code);
    void price_typed(const std::string& price);
    void type_chosen(const std::string& lx);

    std::vector<std::string> brokers();
    std::vector<std::string> accounts(const std::string& qsdm);
    // The type picker's list: each type's code and name, in the type table's order.
    std::vector<TypeChoice> types();
    // Also sets `shareholders` and the currency and rate labels of the account.
    std::vector<std::string> shareholder_codes(const std::string& qsdm, const std::string& zjzh);

    // The commands; each recalculates the holdings afterwards. Buy and sell give the order
    // number they wrote.
    std::string buy();
    std::string sell();
    void cancel();
    void confirm();
    const std::string& last_order_number() const { return last_wth_; }

private:
    void refresh_broker();
    void refresh_buyable();

    Orders& orders_;
    Holdings& holdings_;
    reference::StockList& stocks_;
    Clock& clock_;
    OrderMode mode_ = OrderMode::NewOrder;
    bool long_side_ = true;
    std::int64_t cash_a_ = 0, cash_b_ = 0;
    std::string last_wth_;
};

}  // namespace durafin::ledger
