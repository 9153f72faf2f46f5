// Price updates from quote programs: the chosen source (a row of hq_path) gives the
// holdings' current prices, the stock list's prices and missing codes, and the index
// levels of the newest fund ledger row, read from its day files and code tables. The
// source "dbf" is instead a set of the exchanges' older dBASE quote tables. Each command
// is one transaction; a display choice lets a command only list what it read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/marketdata/day_files.h"
#include "core/reference/index_levels.h"

namespace durafin::marketdata {

inline constexpr const char* kUnusable = "不能用!";
inline constexpr const char* kPathNotSet = "路径没设好!";
inline constexpr const char* kNoSuchPath = "设置的路径不存在！";
inline constexpr const char* kDbfUpdated = "是交易所dbf数据，代码表和价格已一同更新.";
inline constexpr const char* kCannotRead = "暂不能读！";
inline constexpr const char* kPricesUpdated = "价格已更新!";
inline constexpr const char* kShenzhenIndexUpdated = "深市成份指数已更新!";
inline constexpr const char* kShanghaiIndexUpdated = "沪市综合指数已更新!";

// "读价格函数" shows a price cut, not rounded, to two decimals of its decimal text.
std::string cut_to_cents(double price);

// "既更新也显示", "只更新不显示", "只显示不更新".
enum class Display { Both, UpdateOnly, ShowOnly };

class QuoteSources {
public:
    QuoteSources(tables::Database& db, Prompter& prompter, Clock& clock, reference::IndexLevels& levels);

    // Called after a command wrote holdings rows.
    std::function<void()> holdings_written;

    std::vector<QuoteSource> sources();  // hq_path in its natural order
    // The source marked `NOW`, else the first; none when hq_path is empty.
    std::optional<QuoteSource> current();
    // Marks the source of this key (ignoring case) as the chosen one; false when none has it.
    bool choose(const std::string& key);
    void choose_row(std::int64_t row_id);
    // Stores the directory of the chosen source; a path longer than its field is refused.
    void set_path(const std::string& dir);
    // Stores the record length and encoding the format test found into the chosen source,
    // or into the source of a row.
    void store_format(const DayFormat& f);
    void store_format(std::int64_t row_id, const DayFormat& f);

    // `readprice` of the chosen source (kNoPrice when there is none).
    double readprice(const std::string& code);

    // "更新我的股票价", "更新所有股票价", "更新(补充)代码表": each gives the lines it lists
    // ("600000:12.34", "600000-浦发银行"), none with Display::UpdateOnly.
    std::vector<std::string> update_holdings(Display d);
    std::vector<std::string> update_stock_list(Display d);
    std::vector<std::string> supplement_codes(Display d);
    // "read dbf" with its three boxes: prices of the holdings, the index levels, the stock list.
    void read_dbf(bool prices, bool index, bool codes);

private:
    QuoteSource checked(bool for_dbf);
    std::vector<std::string> update_prices(const QuoteSource& s, const char* table, const char* price_field,
                                           std::string_view order, Display d);
    void write_index_levels(const QuoteSource& s);
    struct DbfTables;
    void dbf_prices(const DbfTables& t);
    void dbf_codes(const DbfTables& t);
    void dbf_index(const DbfTables& t);

    tables::Database& db_;
    Prompter& prompter_;
    Clock& clock_;
    reference::IndexLevels& levels_;
};

}  // namespace durafin::marketdata
