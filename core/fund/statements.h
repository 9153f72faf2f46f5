// The investor's papers of the management window as text lines: the statement of one
// investor (or of the manager "@@@") and the voucher of one ledger row. The report settings
// hold the fund's name (the investment type marked `Now`), the title and the brief text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/common/prompter.h"
#include "core/fund/management.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kDefaultTitle = "投资记录报告单";
inline constexpr const char* kVoucherQuestion = "本操作按下面窗口指定的记录打印单据，继续吗？";
inline constexpr const char* kUnsettledFirst = "是撤资记录，但未做撤资处理，下面先处理!";

// "投资报告单定义": what the statement prints besides the figures.
struct StatementSettings {
    std::string title = kDefaultTitle;
    bool all_records = true;                        // "同时打印所有记录"
    std::optional<std::vector<std::string>> brief;  // "简要文字报告:" when ticked, its lines
};

// Choosing the fund name: the type of this code is marked `Now`, every other one cleared.
// One command. Gives the fund name; a code no type has throws std::invalid_argument.
std::string mark_fund_name(tables::Database& db, const std::string& code);

// The name of an investor's first ledger row; "" when the ledger has no row of the code.
std::string investor_name(tables::Database& db, const std::string& pycode);

// Whether the ledger holds a row of the investor's code.
bool known_investor(tables::Database& db, const std::string& pycode);
// The same as a check of a code the user typed: an unknown one throws std::invalid_argument
// naming it.
void require_investor(tables::Database& db, const std::string& pycode);

// "打印阶段报告" of the investor `pycode` under the display choice (the manager's statement
// is always under the first choice).
std::vector<std::string> statement_lines(tables::Database& db, const std::string& pycode, Display d,
                                         const StatementSettings& s, const DateTime& at);

// "打印投资单据" for the ledger row `row_id`, with the investor's rows under the display
// choice. An unsettled withdrawal is settled first (its message, then the withdrawal
// processing) and nothing is printed: `settled` is true, the lines empty, and the window
// switches to "下面含所有记录".
struct Voucher {
    bool settled = false;
    std::vector<std::string> lines;
};
Voucher voucher(tables::Database& db, Prompter& prompter, std::int64_t row_id, Display d, const DateTime& at);

// The meaning of an investment type as the voucher prints it, one text a line.
struct InvestmentType;
std::vector<std::string> type_meaning(const InvestmentType& t);

}  // namespace durafin::fund
