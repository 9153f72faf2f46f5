/*
 * Handles the commission search and the statistics window's inputs. search turns the rate text
 * into a rate and remembers whether it found candidates. The year and month lists and start_date
 * turn the window's picks into a start date, and totals_lines formats a run's figures.
 */
#include "core/fund/commission_form.h"

#include <cstdio>

#include "core/common/display.h"

namespace durafin::fund {

void CommissionForm::search(const std::string& rate_text) {
    const double rate = commission_rate(prompter_, rate_text);
    // Booking is enabled only when the search reports at least one candidate; a count of zero
    // disables it again.
    can_book_ = commission_.search(rate) > 0;
}

std::vector<std::string> CommissionForm::year_items() const {
    std::vector<std::string> out;
    // From 2006 up to and including today's year.
    for (int y = 2006; y <= clock_.today().year(); ++y) out.push_back(std::to_string(y));
    return out;
}

std::vector<std::string> CommissionForm::month_day_items() {
    std::vector<std::string> out;
    char buf[8];
    for (int m = 1; m <= 12; ++m) {
        // Gives "01-01" through "12-01".
        std::snprintf(buf, sizeof buf, "%02d-01", m);
        out.push_back(buf);
    }
    return out;
}

Date CommissionForm::start_date(const std::string& year, const std::string& month_day) const {
    try {
        const Date d = Date::parse(year + "-" + month_day);
        if (!d.empty()) return d;
    } catch (const DateError&) {
    }
    // Reached only when parsing threw DateError or gave an empty date.
    stop_with(prompter_, kBadStart);
}

std::vector<std::string> totals_lines(const CommissionTotals& t) {
    return {"开始撤资序号:" + std::to_string(t.start_serial), "提成合计:" + show_money(t.tich),
            "保险合计:" + show_money(t.bxfund), "合计:" + show_money(t.tich + t.bxfund)};
}

}  // namespace durafin::fund
