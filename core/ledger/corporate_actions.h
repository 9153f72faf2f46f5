// Bonus shares, rights issues and cash dividends: the account's list of corporate actions
// (sph) and their application to the open lots of a security registered on or before the
// registration date. Amounts are quoted per 10 shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/reference/stock_list.h"
#include "core/tables/database.h"

namespace durafin::ledger {

inline constexpr const char* kActionIncomplete = "填写信息不全！";
inline constexpr const char* kActionDone = "已经处理过，退出操作。清空“原有数”栏可以再处理！";
inline constexpr const char* kActionWrongType = "类型栏符号不对(不是s,p,h中的一个)！";
// Added to a dividend's message for a type whose dividend tax is charged at the sale.
inline constexpr const char* kGrossDividend =
    "红利税按持股期限计算: 派发全额红利, 不按所得税率栏扣税, 卖出时按持股期限扣税。";
inline constexpr const char* kFetchFromOwnerRefused = "这就是我的帐户, 无处取记录。";
inline constexpr const char* kActionNote =
    "本窗口显示的是本管理帐户私有文件; 处理结果是改变持仓记录股票数量和成本价; 数量是每10股送(配派)数, "
    "类型s表示送股, p表示配股, h表示派发红利(元)";
inline constexpr const char* kActionNote2 = "光标移到最下面可追加记录;取记录是从我的帐户取来本窗口没有的记录";

// The question before an action whose registration date is still to come: the lots bought
// until then would miss it. No is the default.
std::string future_action_question(const Date& dj_date);

// A row of the corporate-action list.
struct ActionRow {
    std::int64_t row_id = 0;
    Date dj_date;
    std::string code, name, sph;
    double num = 0, price = 0, tax = 0;
    std::string amt1, amt2, amt12;

    static const tables::TableDef& def();
    static ActionRow from_record(const tables::Record& r);
    tables::Record to_record() const;
};

class CorporateActions {
public:
    // `subdir` is the logged-in account's data subdirectory; the owner's account ("user")
    // has no list to fetch from.
    CorporateActions(tables::Database& db, reference::StockList& stocks, Prompter& prompter, Clock& clock,
                     std::filesystem::path installation_dir, std::string subdir);

    // The list in its order (registration date, code).
    std::vector<ActionRow> rows();

    // Applies an action to the open lots, and with `move_cash` moves the cash of each lot's
    // fund account for a rights issue (the new shares' cost) or a dividend (the net
    // dividend). Refusals come before any write; a missing cash row stops with nothing
    // written. One command. An action registered after today is applied only when the
    // question before it is answered yes (asked before the command, so that no write waits
    // for the user). Gives the number of lots changed.
    int apply(std::int64_t row_id, bool move_cash);

    // "补股票名": fills the name of the first row without one (the listed name, else its
    // code). Gives that row's id, 0 when every row has a name.
    std::int64_t fill_name();

    // "取记录": appends the rows among the owner's last 11 whose date and code this list
    // does not hold. Gives how many were appended.
    int fetch();

    void remove(std::int64_t row_id);

private:
    tables::Database& db_;
    reference::StockList& stocks_;
    Prompter& prompter_;
    Clock& clock_;
    std::filesystem::path installation_dir_;
    std::string subdir_;
};

}  // namespace durafin::ledger
