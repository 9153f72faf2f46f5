// The main window's two lists over the holdings: a master list (by code or by broker and
// fund account) and a detail list that follows the master's current row, or lists the
// unconfirmed orders on its own.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/common/prompter.h"
#include "core/ledger/orders.h"
#include "core/tables/local_sql.h"

namespace durafin::shell {

enum class DisplayChoice { ByCode = 0, ByAccount = 1, Pending = 2 };

// Captions of the display choices, in order, and the hint of the choice box.
const std::vector<std::string>& display_choice_captions();
inline constexpr const char* kDisplayChoiceHint = "选择目录, 唯作最下选择时, 上下独立";

// What the order window gets from a detail row.
struct OrderRequest {
    bool confirm = false;   // an unconfirmed order: confirm mode; otherwise a new order
    bool long_side = true;  // "做多" (1), or "卖空(只适合期货)" (0) when 多空 is -1
    std::string gddm, qsdm, qs, zjzh, lx, name, code;
    double amt = 0;
    double price = 0;  // 价格1 for an unconfirmed order, else 价格2
    std::string wth;   // 委托号
    Date order_date;   // 日期1

    // The order window's fields as this row fills them.
    ledger::OrderFields fields() const;
};

class HoldingsView {
public:
    explicit HoldingsView(tables::Database& db);

    DisplayChoice choice() const { return choice_; }
    // Remembers the first two master titles, then rebuilds and re-runs both lists.
    void set_choice(DisplayChoice c);

    void build_sql();  // the SQL texts of the current choice
    void reopen();     // re-runs the master list, then the detail list
    void up_open();    // build_sql, reopen, and the master titles of the choice

    const std::string& master_sql() const { return master_sql_; }
    const std::string& detail_sql() const { return detail_sql_; }
    const tables::QueryResult& master() const { return master_; }
    const tables::QueryResult& detail() const { return detail_; }
    const std::pair<std::string, std::string>& master_titles() const { return titles_; }

    size_t master_row() const { return master_row_; }
    void set_master_row(size_t row);  // re-runs the detail list for that row (except with Pending)

    // "委托记录处理" on a detail row. With an empty detail list it shows its message, falls
    // back to listing by code and gives nothing.
    std::optional<OrderRequest> order_request(size_t detail_row, Prompter& prompter);

private:
    void run_detail();

    tables::Database& db_;
    DisplayChoice choice_ = DisplayChoice::ByCode;
    DisplayChoice master_choice_ = DisplayChoice::ByCode;  // whose master SQL is in use
    std::string master_sql_, detail_sql_;
    tables::QueryResult master_, detail_;
    size_t master_row_ = 0;
    std::pair<std::string, std::string> titles_{"代码", "名称"};
    std::pair<std::string, std::string> remembered_{"代码", "名称"};
};

}  // namespace durafin::shell
