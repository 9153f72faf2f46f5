// The fund ledger window's commands on the ledger: compression of market rows, names of
// rows without one, the correction of a market row, lower-case type codes, the codes.
#include <algorithm>
#include <map>

#include "core/common/text.h"
#include "core/fund/fund_ledger.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

bool is_market(const Fund2Row& r) { return trim(r.pycode) == kMarketCode; }

}  // namespace

void FundLedger::compress() {
    if (!prompter_.ask_default_no(kCompressQuestion)) return;
    std::int64_t restart = 0;
    db_.command([&] {
        up();
        const size_t before = rows().size();
        for (const Fund2Row& r : rows())
            if (is_market(r) && r.input == 0) tables::delete_row(db_, r);
        std::vector<Fund2Row> all = rows();
        size_t i = 0;
        while (i < all.size()) {
            if (!is_market(all[i]) || !trim(all[i].note).empty()) {
                ++i;
                continue;
            }
            // A run: each member of the same sign takes the sum and the one before it goes.
            double sum = all[i].input;
            size_t member = i, next = i + 1;
            while (next < all.size() && is_market(all[next]) && all[next].input * sum > 0) {
                sum += all[next].input;
                all[next].input = sum;
                tables::save_row(db_, all[next]);
                tables::delete_row(db_, all[member]);
                member = next++;
                // A noted row ends its run (and keeps its note); so does a noted next row.
                if (!trim(all[member].note).empty() || (next < all.size() && !trim(all[next].note).empty())) break;
            }
            i = next;
        }
        const size_t after = rows().size();
        const std::string report = "合并记录成功，原记录数:" + std::to_string(before) +
                                   ", 现在记录数:" + std::to_string(after) + "; 减少记录数" +
                                   std::to_string(before - after) + ". 从头计算基金价格？";
        if (!prompter_.ask(report)) return;
        std::vector<Fund2Row> left = rows();
        if (left.empty()) return;
        auto first_price = std::find_if(left.begin(), left.end(), [](const Fund2Row& r) { return r.price == 1; });
        restart = (first_price == left.end() ? left.front() : *first_price).row_id;
        recalculate(restart);
    });
}

// One walk: filling a name moves no row, and a code's name comes from its first row, which
// is never filled (it has no row before it to take a name from).
int FundLedger::fill_names() {
    int filled = 0;
    db_.command([&] {
        std::vector<Fund2Row> all = rows();
        std::map<std::string, std::string> first_names;
        for (const Fund2Row& r : all) first_names.try_emplace(trim(r.pycode), r.name);
        for (Fund2Row& row : all) {
            if (!trim(row.name).empty()) continue;
            const std::string& name = first_names[trim(row.pycode)];
            if (trim(name).empty()) {
                prompter_.inform(row.dt.iso() + " " + row.pycode + kNoHistory);
            } else {
                row.name = name;
                tables::save_row(db_, row);
                ++filled;
            }
            if (!prompter_.ask(kContinue)) return;
        }
    });
    return filled;
}

void FundLedger::correct(std::int64_t row_id) {
    std::vector<Fund2Row> all = rows();
    const size_t at = position_of(all, row_id);
    if (all.empty() || all[at].row_id != row_id || !is_market(all[at])) stop_with(prompter_, kCorrectOnlyMarket);
    if (!prompter_.ask(kCorrectQuestion)) return;
    db_.command([&] {
        Fund2Row row = all[at];
        row.pycode = "$input";
        row.name = "校正";
        tables::save_row(db_, row);
        recalculate(all[at > 0 ? at - 1 : 0].row_id);
    });
}

void FundLedger::lower() {
    db_.command([&] {
        for (Fund2Row& r : rows()) {
            if (is_market(r)) continue;
            const std::string lowered = to_lower_ascii(r.xabc);
            if (lowered == r.xabc) continue;
            r.xabc = lowered;
            tables::save_row(db_, r);
        }
    });
}

void FundLedger::explain_codes() { prompter_.inform(kCodesExplained); }

}  // namespace durafin::fund
