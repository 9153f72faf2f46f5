#include "core/fund/fund_ledger.h"

#include <algorithm>
#include <cmath>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

constexpr int kShortRun = 15;      // rows a recalculation always covers at the end
constexpr int kNumberBack = 20;    // rows the numbering looks back
constexpr double kWholeUnits = 10000000;  // payments above this buy whole units
constexpr double kInt32Max = 2147483647;

const Date kFirstDate(1960, 1, 1);
const Date kLastDate(2050, 1, 1);

bool is_market(const Fund2Row& r) { return trim(r.pycode) == kMarketCode; }

// round(x) or trunc(x) of a ledger value; a value no whole number holds stops the
// recalculation at its row.
double whole_of(std::int64_t (*to_whole)(double), double x, const Fund2Row& r, Prompter& prompter) {
    try {
        return static_cast<double>(to_whole(x));
    } catch (const NumberOutOfRange&) {
        stop_with(prompter, r.dt.iso() + " " + r.pycode + kOutOfRange);
    }
}

double whole(double x, const Fund2Row& r, Prompter& prompter) { return whole_of(round_half_even, x, r, prompter); }
double cut(double x, const Fund2Row& r, Prompter& prompter) { return whole_of(trunc_whole, x, r, prompter); }

}  // namespace

size_t position_of(const std::vector<Fund2Row>& rows, std::int64_t row_id) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Fund2Row& r) { return r.row_id == row_id; });
    if (it == rows.end()) return rows.empty() ? 0 : rows.size() - 1;
    return static_cast<size_t>(it - rows.begin());
}

FundLedger::FundLedger(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock)
    : db_(db), holdings_(holdings), prompter_(prompter), clock_(clock) {}

std::vector<Fund2Row> FundLedger::rows() { return tables::load_rows<Fund2Row>(db_); }

std::int64_t FundLedger::last_row() {
    std::vector<Fund2Row> all = rows();
    return all.empty() ? 0 : all.back().row_id;
}

void FundLedger::open() {
    std::int64_t manager = 0;
    db_.command([&] {
        std::vector<Fund2Row> all = rows();
        if (std::any_of(all.begin(), all.end(), [](const Fund2Row& r) { return trim(r.pycode) == kManagerCode; }))
            return;
        Fund2Row m;
        // The indices of the first row that has them; an empty ledger starts yesterday.
        m.sz = 3000, m.shz = 1300;
        for (const Fund2Row& r : all)
            if (r.sz > 1) {
                m.sz = r.sz, m.shz = r.shz;
                break;
            }
        const Date first = all.empty() || all.front().dt.empty() ? clock_.today() : all.front().dt;
        m.dt = first.plus_days(-1);
        m.pycode = kManagerCode, m.name = "管理人", m.xabc = "y";
        m.price = 1.0;
        m.num = 1;
        tables::save_row(db_, m);
        manager = m.row_id;
    });
    if (manager == 0) return;
    try {
        up_calc(manager);
    } catch (const Stopped&) {
    }
}

int FundLedger::up_calc(std::int64_t from) {
    int count = 0;
    db_.command([&] {
        std::vector<Fund2Row> all = rows();
        if (all.empty()) return;
        count = recompute(all, position_of(all, from));
        fill_numbers(all, all.size() - 1);
    });
    return count;
}

// Recomputes the rows after the base row; gives how many.
int FundLedger::recompute(std::vector<Fund2Row>& all, size_t from) {
    size_t base = from;
    while (base > 0 && all[base].price == 0) --base;
    float p = static_cast<float>(all[base].price);
    float f = static_cast<float>(all[base].fund);
    int count = 0;
    for (size_t i = base + 1; i < all.size(); ++i) {
        Fund2Row& r = all[i];
        const Fund2Row before = r;
        if (r.dt.empty() || r.dt > kLastDate || r.dt < kFirstDate) stop_with(prompter_, kBadDate);
        r.input = cut(r.input, r, prompter_);
        r.fund = r.input + static_cast<double>(f);
        if (is_market(r)) {
            if (f != 0) {
                r.inc = whole((r.fund / f - 1) * 10000, r, prompter_) * 0.01;
                r.price = whole(r.fund / f * p * 10000, r, prompter_) * 0.0001;
            } else {
                r.price = p;
            }
        } else {
            r.inc = 0;
            r.price = whole(static_cast<double>(p) * 1000, r, prompter_) * 0.001;
            // A settled row (serial above 0) keeps its units: a settled withdrawal holds
            // minus the units of the investments it closed.
            const bool settled = r.czxh > 0;
            if (!settled && r.input == 0 && trim(r.pycode) == kManagerCode) r.unit = 0;
            if (!settled && r.input != 0) {
                if (r.price == 0) stop_with(prompter_, r.dt.iso() + " " + r.pycode + kOutOfRange);
                // Above ten million, or where hundredths of a unit pass 32 bits: whole units.
                const double hundredths = r.input / r.price * 100;
                r.unit = r.input > kWholeUnits || std::fabs(hundredths) > kInt32Max
                             ? whole(r.input / r.price, r, prompter_)
                             : whole(hundredths, r, prompter_) * 0.01;
            }
            if (r.czxh < 1) r.czxh = 0;
        }
        // Only the fields that changed are written, so the ledger's key index is left alone;
        // a row already right is not written at all.
        if (!(r == before)) db_.update_changed(r.to_record(), before.to_record());
        p = static_cast<float>(r.price);
        f = static_cast<float>(r.fund);
        ++count;
    }
    return count;
}

void FundLedger::get_cost3_total() {
    db_.command([&] {
        holdings_.up_calc();  // a stop here ends the command: a partial total would move the price
        const float a = holdings_.totals().discount;
        std::vector<Fund2Row> all = rows();
        if (all.empty()) return;
        const Date today = clock_.today();
        if (all.back().dt > today) stop_with(prompter_, kFutureRow);
        double b = a;
        size_t i = all.size();
        while (i > 0 && all[i - 1].dt == today && !is_market(all[i - 1])) b -= all[--i].input;
        if (i == 0) return;  // every row is today's payment: nothing earlier to measure the gain against
        Fund2Row row;
        double g = 0;
        if (all[i - 1].dt == today) {  // today's market row is rewritten
            if (i < 2) return;
            row = all[i - 1];
            g = b - all[i - 2].fund;
        } else {
            g = b - all[i - 1].fund;
        }
        row.dt = today;
        row.pycode = kMarketCode, row.name = "市场";
        row.input = static_cast<double>(round_half_even(g));
        row.fund = a;
        tables::save_row(db_, row);
    });
}

void FundLedger::recalculate(std::int64_t cursor) {
    db_.command([&] {
        up_calc(cursor);
        const std::int64_t remembered = cursor;
        get_cost3_total();
        if (up_calc(remembered) < kShortRun) {
            std::vector<Fund2Row> all = rows();
            if (all.empty()) return;
            const size_t from = all.size() > static_cast<size_t>(kShortRun) ? all.size() - 1 - kShortRun : 0;
            up_calc(all[from].row_id);
        }
    });
}

int FundLedger::fillnum(std::int64_t from) {
    int n = 0;
    db_.command([&] {
        std::vector<Fund2Row> all = rows();
        if (!all.empty()) n = fill_numbers(all, position_of(all, from));
    });
    return n;
}

int FundLedger::fill_numbers(std::vector<Fund2Row>& all, size_t from) {
    size_t i = from > static_cast<size_t>(kNumberBack) ? from - kNumberBack : 0;
    while (i > 0 && (is_market(all[i]) || all[i].num < 2)) --i;
    int n = all[i].num == 0 ? 1 : all[i].num;
    for (size_t j = i + 1; j < all.size(); ++j) {
        if (is_market(all[j])) continue;
        ++n;
        if (j + 1 < all.size() && all[j + 1].num == n) {
            all[j + 1].num = n + 100;
            tables::save_row(db_, all[j + 1]);
        }
        if (all[j].num != n) {
            all[j].num = n;
            tables::save_row(db_, all[j]);
        }
    }
    return n;
}

std::int64_t FundLedger::up() {
    std::vector<Fund2Row> all = rows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->dt.empty()) return it->row_id;
    return all.empty() ? 0 : all.front().row_id;
}

std::string FundLedger::pycode_to_name(const std::string& code) {
    for (const Fund2Row& r : rows())
        if (trim(r.pycode) == trim(code)) return r.name;
    return "";
}

}  // namespace durafin::fund
