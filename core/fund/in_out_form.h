// The cash entry window "注:进出资数据输入窗口": its fields filled from the investor and the
// record chosen in the management window, the broker fund accounts of the holdings, the
// available date by the type's lock days, the amount a withdrawal choice proposes, the
// figures shown on opening, and the confirmation that moves the cash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/fund/fund_ledger.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kNoDate = "无";
inline constexpr const char* kFutureDate = "投入日期晚于今天,请修改: ";  // followed by the date
inline constexpr const char* kNothingToWithdraw = "该投资人没有可撤的资金,放弃撤资。";

// "撤资数量".
enum class Withdraw { One, All };  // "指定一笔", "所有资金"

// The figures beside "当前总可取资金(元):", "到期总可取资金(元):" and the units label.
struct CashFigures {
    double current = 0, maturity = 0;
    std::string units_label;
    double units = 0;
};

class InOutForm {
public:
    // On the investor `pycode` and its ledger row `record` (0: the investor's newest row).
    // Values the open rows first, so that the figures count rows added since.
    InOutForm(tables::Database& db, Prompter& prompter, Clock& clock, FundLedger& ledger, std::string pycode,
              std::int64_t record);

    std::string pycode, name, qsdm, zjzh, date, xabc, amount, available;

    // Every (broker code, fund account) the broker list holds, each once.
    std::vector<std::pair<std::string, std::string>> brokers();
    // Choosing a broker code: its fund accounts in holdings order, the last one chosen.
    void set_broker(const std::string& code);
    std::vector<std::string> accounts(const std::string& code);
    void set_type(const std::string& code);
    // Leaving the date: a date that does not parse becomes today; the available date follows.
    void leave_date();
    // A double click on the date: today, and the available date from it.
    void reset_date();
    // "指定一笔" proposes the withdrawable money of the record when it is an open
    // investment, else "0"; "所有资金" the investor's withdrawable money of the type.
    void choose(Withdraw w);
    const CashFigures& figures() const { return figures_; }

    // "确定": the amount and the date as typed (a malformed one, or an amount with a part
    // of a cent, throws and writes nothing; a date after today stops with its message),
    // then the cash move. Gives the new row's id; nullopt when the answer is No.
    std::optional<std::int64_t> confirm();
    // A withdrawal by a choice: confirmed only when the choice proposes money to take out;
    // otherwise it stops with its message and writes nothing.
    std::optional<std::int64_t> withdraw(Withdraw w);

private:
    void open_figures();
    std::string available_from(const Date& d);

    tables::Database& db_;
    Prompter& prompter_;
    Clock& clock_;
    FundLedger& ledger_;
    tables::Fund2Row record_;
    CashFigures figures_;
};

}  // namespace durafin::fund
