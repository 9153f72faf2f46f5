// Orders entered by hand: a buy or short open, a sell or short close, each written as a
// pending order row with its frozen-funds row; cancelling a pending order; and confirming
// one, which settles it (settlement.h).
#pragma once

#include <string>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/holdings.h"

namespace durafin::ledger {

// The order window's fields, as typed or as the main window's order list filled them.
struct OrderFields {
    std::string qsdm, zjzh, gddm;
    std::string wth;         // order number; empty makes one
    std::string trade_date;  // "yyyy-mm-dd"
    std::string code, price, quantity, lx;
    int bs = 1;       // 1 long, -1 short
    Date order_date;  // "日期1" of the order list's current row
    // What a broker's record says the trade charged, for a trade booked from it: the
    // commission (with every fee but the stamp duty) and the stamp duty replace the type's
    // rates, charged in full; the cash moves by exactly the record's amount where it gives
    // one (signed: money in positive), else by the margin share of the value and those fees.
    // Absent for a trade typed by hand.
    struct Charged {
        double commission = 0, stamp_tax = 0;
        std::optional<double> cash;
    };
    std::optional<Charged> charged;
};

// The working record every command reads first. Quantity, price, value and currency rate
// are 32-bit working values.
struct OrderValues {
    std::string qsdm, qs, zjzh, gddm, lx, lxm, code, name, wth;
    int bs = 1;
    float quantity = 0, price = 0, value = 0, birate = 1;
    Date order_date, trade_date;
};

inline constexpr const char* kNoCode = "没输股票代码";
inline constexpr const char* kBuyDone = "买进处理成功,按Yes继续！";
inline constexpr const char* kSellDone = "卖出处理成功,按Yes继续. (左手按空格键选择亦可)";
inline constexpr const char* kCancelDone = "撤消委托处理成功,按Yes继续！";
inline constexpr const char* kNoOrderNumber = "无委托号，退出！";
inline constexpr const char* kSettledBefore =
    "此记录和一个已平仓结算记录相同(可用取消委托删除未平仓记录，也可进入手工处理窗口删除已平仓记录）,放弃本次平仓结算？";
inline constexpr const char* kFrozenMissing = "缺少冻结资金记录,继续吗？（继续选Yes, 放弃选No）";
inline constexpr const char* kOrderNotFound = "委托号,券商代码或日期改了，记录未找到,退出重来。";
inline constexpr const char* kFrozenFunds = "冻结资金";

class Orders {
public:
    Orders(tables::Database& db, reference::Lookups& lookups, reference::StockList& stocks, Prompter& prompter,
           Clock& clock);

    // Reads the fields into the working record. A quantity, price or date that does not
    // parse throws std::invalid_argument naming the field; nothing is written then.
    OrderValues read(const OrderFields& f);

    // Each is one command and gives the order number it wrote. Documented stops show
    // their message and end with durafin::Stopped. A new order's quantity must be above 0
    // and no price may be negative (std::invalid_argument, nothing written).
    std::string buy(const OrderFields& f);
    std::string sell(const OrderFields& f);
    void cancel(const OrderFields& f);

    // Confirms a pending order: the settlement (settlement.cpp), one command.
    void confirm(const OrderFields& f);

    int counter() const { return counter_; }
    tables::Database& db() { return db_; }
    reference::Lookups& lookups() { return lookups_; }
    Prompter& prompter() { return prompter_; }

    // The frozen-funds row of an order: margin x (-quantity x price).
    tables::Tr2Row frozen_row(const OrderValues& v, const std::string& wth, const Date& date1, float quantity);
    // The pending order row of an order.
    tables::Tr2Row order_row(const OrderValues& v, const std::string& wth, float quantity);

    // Finds rows by the keys an order is known by (order number, broker code, order date).
    std::optional<tables::Tr2Row> find_row(const std::string& wth, const std::string& qsdm, const Date& date1,
                                           const std::string& code = "", std::optional<int> bs = std::nullopt);
    // The frozen-funds row of a pending order row: of its number, broker and date, the one
    // whose amount the order froze (two "0???" remainders of a broker share the rest).
    std::optional<tables::Tr2Row> frozen_of(const tables::Tr2Row& order);
    // Cancels inside the caller's command (settlement of a zero quantity uses it); the
    // order row is the one of the order's code when the code is known.
    void cancel_rows(const OrderValues& v);

private:
    std::string enter(const OrderFields& f, bool buying);
    // A generated order number, cut to its field, raised by one until no row of the broker
    // has it as order or deal number.
    std::string free_number(const std::string& qsdm, std::string wth);

    tables::Database& db_;
    reference::Lookups& lookups_;
    reference::StockList& stocks_;
    Prompter& prompter_;
    Clock& clock_;
    int counter_ = 1;
};

}  // namespace durafin::ledger
