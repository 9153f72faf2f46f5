/*
 * Backs the investment-type page: it reads the types, keeps the selected row id, and writes every
 * edit inside one database command. `set` rebuilds the stored type from a record with one field
 * replaced, applies the linked-field rules, then `save` refuses a duplicate code before writing.
 * `leave_page` adds the default type when missing and lower-cases codes, while `check` only
 * informs.
 */
#include "core/fund/type_form.h"

#include <algorithm>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/rows.h"

namespace durafin::fund {

namespace {

// Field names match ignoring ASCII case, so "e1" triggers the same rule as "E1".
bool is(const std::string& field, const char* name) { return to_lower_ascii(field) == to_lower_ascii(name); }

}  // namespace

TypeForm::TypeForm(tables::Database& db, Prompter& prompter) : db_(db), prompter_(prompter) {}

std::vector<InvestmentType> TypeForm::types() { return investment_types(db_); }

void TypeForm::show() {
    std::vector<InvestmentType> all = types();
    auto x = std::find_if(all.begin(), all.end(), [](const InvestmentType& t) { return type_key(t.xabc) == "x"; });
    // Falls back to the first type, or to 0 when the table is empty, in which case current() gives
    // an empty type.
    selected_ = x != all.end() ? x->row_id : all.empty() ? 0 : all.front().row_id;
}

void TypeForm::select(std::int64_t row_id) { selected_ = row_id; }

InvestmentType TypeForm::current() {
    // A selected id of 0 means none; a row that no longer exists also yields an empty type.
    std::optional<tables::Record> r = selected_ ? db_.read(InvestmentType::def(), selected_) : std::nullopt;
    return r ? InvestmentType::from_record(*r) : InvestmentType{};
}

void TypeForm::save(InvestmentType& t) {
    // The type's own row is skipped so that saving it again passes, and a blank code is never a
    // duplicate.
    for (const InvestmentType& other : types())
        if (other.row_id != t.row_id && !trim(t.xabc).empty() && type_key(other.xabc) == type_key(t.xabc))
            stop_with(prompter_, kDuplicateType);
    tables::save_row(db_, t);
    selected_ = t.row_id;
}

void TypeForm::set(const std::string& field, const std::string& text) {
    db_.command([&] {
        InvestmentType t = current();
        const bool c1_before = t.c1, c5_before = t.c5;
        tables::Record r = t.to_record();
        r.set_typed(field, text);
        t = InvestmentType::from_record(r);
        // E1 per day gives E2 per year to two decimals: e1 = 0.01 gives round32(365) * 0.01 =
        // 3.65, and E2 = 3.65 gives back e1 = 0.01 to four decimals.
        if (is(field, "E1")) t.e2 = round32(t.e1 * 100 * 365) * 0.01;
        if (is(field, "E2")) t.e1 = round32(t.e2 * 10000 * (1.0 / 365)) * 0.0001;
        // Only on unticking a ticked C1; setting it to the same value clears nothing.
        if (is(field, "C1") && c1_before && !t.c1) t.e1 = t.e2 = 0, t.c7 = false;
        // Only on ticking C5; unticking it leaves c6 as it was.
        if (is(field, "C5") && !c5_before && t.c5) t.c6 = true;
        save(t);
    });
}

void TypeForm::insert_new() {
    db_.command([&] {
        InvestmentType t;
        save(t);
    });
}

void TypeForm::remove() {
    if (selected_ == 0) return;
    db_.command([&] {
        db_.remove(InvestmentType::def(), selected_);
        show();
    });
}

void TypeForm::leave_page() {
    db_.command([&] {
        std::vector<InvestmentType> all = types();
        if (std::none_of(all.begin(), all.end(),
                         [](const InvestmentType& t) { return type_key(t.xabc) == kDefaultType; })) {
            InvestmentType y;
            y.xabc = std::string(kDefaultType);
            tables::save_row(db_, y);
            prompter_.inform(kDefaultTypeAdded);
            // Appended so the lower-casing loop below covers the new row too.
            all.push_back(y);
        }
        for (InvestmentType& t : all) {
            const std::string lowered = to_lower_ascii(t.xabc);
            // Codes already in lower case are not written again.
            if (lowered == t.xabc) continue;
            t.xabc = lowered;
            tables::save_row(db_, t);
        }
    });
}

void TypeForm::check() {
    const InvestmentType t = current();
    const struct {
        bool holds;
        const char* text;
    } findings[] = {
        {trim(t.xabc).empty() || trim(t.note).empty(), "投资类型码和投资类型名不能为空"},
        {t.c1 && t.e1 == 0, "此项选中时, e1 或 e2 不应为0"},
        {t.e10 < 0 || t.e8 < 0 || t.e6 < 0 || t.e4 < 0 || t.e2 < 0, "e2,e4,e6,e8,e10 不应小于0"},
        {t.c5 && t.c2 && t.e9 > t.e3, "e3>=e9不成立"},
        {t.c2 && t.c3 && t.e3 >= t.e5, "e5>e3不成立"},
        {t.c3 && t.c4 && t.e5 >= t.e7, "e7>e5不成立"},
        {t.c6 && t.e11 <= 0, "此项选中时, e11 应大于0"},
    };
    // Every finding that holds is reported; nothing is changed or blocked.
    for (const auto& f : findings)
        if (f.holds) prompter_.inform(f.text);
    prompter_.inform(kCheckEnd);
}

}  // namespace durafin::fund
