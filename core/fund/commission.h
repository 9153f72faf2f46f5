// The manager's commission. The fund never books commission as a row of its own: an
// investor's due investments of one type are withdrawn at their net value and the same
// money is deposited again at today's price; the withdrawal processing then closes the old
// investments, whose units exceed what the deposit buys, and the difference stays in the
// fund as the manager's share. tich.DB holds the candidates of the last search, or the
// settled investments of the last statistics run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/dates.h"
#include "core/common/prompter.h"
#include "core/tables/database.h"
#include "core/tables/local_sql.h"

namespace durafin::fund {

inline constexpr const char* kDefaultRate = "12";
inline constexpr const char* kNoCandidates = "没有可提成记录";
inline constexpr const char* kNothingToBook = "无记录，放弃操作。";
inline constexpr const char* kEmptyCode = "记录为或代码为空，放弃操作。";
inline constexpr const char* kBadRate = "提成比例不对!";
inline constexpr const char* kBadStart = "开始日期错了!";
inline constexpr const char* kNoWithdrawals = "没有撤资记录";
inline constexpr const char* kNotAWithdrawal = "光标所在不是撤资记录！";
inline constexpr const char* kNoInvestor = "地址簿中找不到该投资人！";
inline constexpr const char* kNoIntroducer = "地址簿中找不到引进人！";

// A row of tich.DB.
struct TichRow {
    std::int64_t row_id = 0;
    Date dt;
    std::string pycode, xabc, name;
    double input = 0, unit = 0, price = 0, l_price = 0, fund = 0, per = 0, dmoney = 0, tich = 0, bxfund = 0, czxh = 0;

    static const tables::TableDef& def();
    static TichRow from_record(const tables::Record& r);
    tables::Record to_record() const;
};

// The standard commission rate typed as percent: a number from 0 to 99, as a fraction.
// Anything else shows the wrong-rate message and stops.
double commission_rate(Prompter& prompter, const std::string& text);

// What a statistics run found.
struct CommissionTotals {
    int start_serial = 0;
    double tich = 0, bxfund = 0;
};

// The referral reward of a withdrawal row.
struct Reward {
    std::string name;
    double amount = 0, commission = 0;
    std::optional<double> reward;  // none when the investor or the introducer is not found
};

class Commission {
public:
    Commission(tables::Database& db, Prompter& prompter, Clock& clock);

    // "搜索可提记录" at a rate (fraction): values the ledger, then lists every open
    // investment whose type allows commission by today. Gives how many were listed.
    int search(double rate);
    // The rows of tich.DB.
    std::vector<TichRow> rows();
    // The rows of tich.DB as a search lists them: DT, PYCODE, NAME, XABC, INPUT, UNIT, PRICE,
    // L_PRICE, PER, FUND, DMONEY, Tich, Bxfund, Czxh, then the row id.
    tables::QueryResult candidates();
    // The rows of tich.DB as the statistics list the settled investments: Czxh, DT, PYCODE,
    // NAME, XABC, FUND, DMONEY, PER, Tich, Bxfund, INPUT, UNIT, PRICE, L_PRICE, then the row id.
    tables::QueryResult settled();
    // "指定代码类型提存" for the tich.DB row chosen (0: none), then the withdrawal processing.
    void book_selected(std::int64_t tich_row);
    // "所有记录提存": every listed code and type, then the withdrawal processing.
    void book_all();
    // "显示已经撤资": the settled investments from the first settled withdrawal on or after
    // `start`, with the commission they would have paid at the rate (percent text).
    CommissionTotals statistics(const std::string& rate_text, const Date& start);
    // The ledger rows settled with one serial (the lower grid of the statistics).
    tables::QueryResult serial_detail(int czxh);
    // The referral reward of a ledger row that is a withdrawal.
    Reward reward(std::int64_t ledger_row);

private:
    void tc(const TichRow& c);

    tables::Database& db_;
    Prompter& prompter_;
    Clock& clock_;
};

}  // namespace durafin::fund
