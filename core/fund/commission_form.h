// The logic of the commission page and of the statistics window: the two taking commands
// are enabled once a search has found candidates; the statistics window's start date is
// picked from a year ("2006" up to this year) and the first day of a month, and its
// figures are shown as labels.
#pragma once

#include <string>
#include <vector>

#include "core/fund/commission.h"

namespace durafin::fund {

inline constexpr const char* kDefaultYear = "2007";
inline constexpr const char* kDefaultMonthDay = "01-01";

class CommissionForm {
public:
    CommissionForm(tables::Database& db, Prompter& prompter, Clock& clock)
        : commission_(db, prompter, clock), prompter_(prompter), clock_(clock) {}

    Commission& commission() { return commission_; }
    bool can_book() const { return can_book_; }

    // "搜索可提记录" at the statistics window's rate text.
    void search(const std::string& rate_text);

    // The statistics window's choices and its start date ("开始日期错了!" when it is no date).
    std::vector<std::string> year_items() const;
    static std::vector<std::string> month_day_items();
    Date start_date(const std::string& year, const std::string& month_day) const;

private:
    Commission commission_;
    Prompter& prompter_;
    Clock& clock_;
    bool can_book_ = false;
};

// The labels of a statistics run: start serial, commission, insurance and their sum.
std::vector<std::string> totals_lines(const CommissionTotals& t);

}  // namespace durafin::fund
