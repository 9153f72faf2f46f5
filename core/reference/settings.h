// The settings window's commands: keeping the reference tables (types, code/price list,
// brokers, code ranges, currencies) in step with the holdings, and pushing their values
// into the holdings (type and broker names, current prices, currency ratios) and the two
// index levels into the newest fund ledger row. Each command is one transaction; the
// lookups' caches follow the tables by themselves.
//
// Writes of names, types and prices walk the open holdings rows in holdings order (a
// closed row keeps its closing price, and the total rows come after every real row);
// appends, regenerations and the currency ratios see every row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/reference/index_levels.h"
#include "core/reference/lookups.h"

namespace durafin::reference {

inline constexpr const char* kUnknownType =
    "表中没有，请先用<从持仓追加>按钮追加代码,手工输入名称和价格后，再进行此项操作！";
inline constexpr const char* kUnknownBroker =
    "一个代码表中没有，请先用<从持仓追加>按钮追加代码,手工输入名称和价格后，再进行此项操作！";
inline constexpr const char* kRangeTypesAdded =
    "表中已添加类型，请输入相应的起止股票代码和匹配顺序--不清楚就输大一点。";
inline constexpr const char* kRangeLengths = "起止代码长度不等，继续吗！";
inline constexpr const char* kFillCurrencyCodes = "请填上货币代码(大小写不分)！";
inline constexpr const char* kZeroRateCurrency = "相对比例为0的货币不能作结算货币!";
inline std::string settlement_question(const std::string& code, const std::string& name) {
    return "把结算货币改为" + name + "(" + code + ")吗？各货币的相对比例和持仓文件货币比率将随之改变。";
}

class Settings {
public:
    Settings(tables::Database& db, Prompter& prompter, Clock& clock, StockList& stocks, Lookups& lookups,
             IndexLevels& levels);

    // Called after a command wrote holdings rows, so that the holdings are recalculated
    // when the window closes.
    std::function<void()> holdings_written;

    // Types page. "补充和更新": type names and discount ratios into the holdings, up to
    // the first row whose type the table lacks (the totals). A real type the table lacks
    // stops the command, naming its row, with nothing written. Gives the rows written.
    int update_types();
    // "从持仓文件追加": the holdings' types the table lacks. Gives the types added.
    int append_types();

    // Codes page. "从持仓文件追加": the holdings' codes the list lacks. Gives the codes
    // added; `first_zero`, when given, gets the first list row with no price (0 if none).
    int append_codes(std::int64_t* first_zero = nullptr);
    // "从持仓文件再生": deletes listed codes below "99" that no holding has, then appends.
    // Gives the rows deleted plus the rows added.
    int regenerate_codes();
    // "改持仓文件价格": names and current prices of the holdings from the list (a "dss"
    // row discounted to its date), then the index levels. Gives the holdings rows written.
    int update_holding_prices();
    // "据总表更新价格": names and non-zero prices of the list from the stock list, then
    // the index levels. Gives the list rows written.
    int update_list_prices();

    // Brokers page: "从持仓文件追加", "补充券商名", "从持仓文件再生". "补充券商名" leaves
    // the total rows alone, and stops, naming the row, with nothing written when a
    // holding's broker is not in the table.
    int append_brokers();
    int update_broker_names();
    int regenerate_brokers();

    // Ranges page. "从持仓追加类型": the holdings' types the ranges lack, as ranges to fill
    // in. "补持仓纪录类型": each holding's type from the first range that holds its code.
    int append_range_types();
    int update_holding_types();

    // Currencies page. "更改结算货币为光标所指": asked first (No by default); the currency
    // row becomes the settlement currency, every rate relative to it (switching back gives
    // the rates as they were), and the holdings' ratios follow. False when not confirmed.
    bool make_settlement_currency(std::int64_t bi_row);
    // The row of a currency code, ignoring case (0 when none).
    std::int64_t currency_row(const std::string& code);
    // "从持仓文件追加帐户", "更新持仓文件货币比率", "从持仓文件再生".
    int append_accounts();
    int update_currency_rates();
    int regenerate_accounts();

private:
    int append_codes_in_command(std::int64_t* first_zero);
    int append_brokers_in_command();
    int append_accounts_in_command();
    int currency_rates_in_command();
    // Runs a command that writes holdings rows, counting them in its argument; tells
    // holdings_written afterwards, also after a documented stop.
    int holdings_command(const std::function<void(int&)>& body);
    std::optional<tables::Record> list_entry(const std::string& code);

    tables::Database& db_;
    Prompter& prompter_;
    Clock& clock_;
    StockList& stocks_;
    Lookups& lookups_;
    IndexLevels& levels_;
};

}  // namespace durafin::reference
