/*
 * Converts rows of table "tzlx" to InvestmentType values and back, field by field. TypeTable loads
 * every type once and keys it by type_key, so lookups ignore case and surrounding blanks.
 * find_type and xabc_to_days each build a fresh TypeTable, so each call reads the whole table.
 */
#include "core/fund/investment_types.h"

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/rows.h"

namespace durafin::fund {

const tables::TableDef& InvestmentType::def() {
    static const tables::TableDef& t = tables::table_def("tzlx");
    return t;
}

// Reads the same columns that to_record writes, so a new field must be added to both.
InvestmentType InvestmentType::from_record(const tables::Record& r) {
    InvestmentType t;
    t.row_id = r.row_id();
    t.xabc = r.text("Xabc"), t.note = r.text("Note");
    t.c5 = r.boolean("C5"), t.e9 = r.number("E9"), t.e10 = r.number("E10");
    t.c2 = r.boolean("C2"), t.e3 = r.number("E3"), t.e4 = r.number("E4");
    t.c3 = r.boolean("C3"), t.e5 = r.number("E5"), t.e6 = r.number("E6");
    t.c4 = r.boolean("C4"), t.e7 = r.number("E7"), t.e8 = r.number("E8");
    t.c8 = r.boolean("C8"), t.c1 = r.boolean("C1"), t.e1 = r.number("E1"), t.e2 = r.number("E2");
    t.c9 = r.boolean("C9"), t.e12 = r.number("E12");
    t.c6 = r.boolean("C6"), t.e11 = r.number("E11"), t.e13 = r.number("E13");
    t.c7 = r.boolean("C7"), t.now = r.boolean("Now");
    return t;
}

tables::Record InvestmentType::to_record() const {
    tables::Record r(def());
    r.set_row_id(row_id);
    r.set_text("Xabc", xabc), r.set_text("Note", note);
    r.set_boolean("C5", c5), r.set_number("E9", e9), r.set_number("E10", e10);
    r.set_boolean("C2", c2), r.set_number("E3", e3), r.set_number("E4", e4);
    r.set_boolean("C3", c3), r.set_number("E5", e5), r.set_number("E6", e6);
    r.set_boolean("C4", c4), r.set_number("E7", e7), r.set_number("E8", e8);
    r.set_boolean("C8", c8), r.set_boolean("C1", c1), r.set_number("E1", e1), r.set_number("E2", e2);
    r.set_boolean("C9", c9), r.set_number("E12", e12);
    r.set_boolean("C6", c6), r.set_number("E11", e11), r.set_number("E13", e13);
    r.set_boolean("C7", c7), r.set_boolean("Now", now);
    return r;
}

std::string type_key(const std::string& code) { return to_lower_ascii(trim(code)); }

float over(float x, float y) { return x > y ? x - y : 0.0f; }

std::vector<InvestmentType> investment_types(tables::Database& db) {
    return tables::load_rows<InvestmentType>(db, tables::kNaturalOrder);
}

tables::QueryResult type_listing(tables::Database& db) {
    return tables::run_query(db, "select Xabc, Note, rowid from tzlx order by rowid");
}

TypeTable::TypeTable(tables::Database& db) {
    // try_emplace keeps the first of any types whose codes share a key in natural order. For
    // example, if "Y" comes before " y", the entry for "Y" is kept and " y" is dropped.
    for (InvestmentType& t : investment_types(db)) by_code_.try_emplace(type_key(t.xabc), std::move(t));
}

// The pointer points into by_code_ and is valid only while this TypeTable lives.
const InvestmentType* TypeTable::find(const std::string& code) const {
    auto it = by_code_.find(type_key(code));
    return it == by_code_.end() ? nullptr : &it->second;
}

// The type is copied out because the table is local and is destroyed on return.
std::optional<InvestmentType> find_type(tables::Database& db, const std::string& code) {
    const TypeTable types(db);
    const InvestmentType* t = types.find(code);
    if (!t) return std::nullopt;
    return *t;
}

// With C6 ticked and E11 = 30.7, this gives 30; with C6 unticked, it gives 0 whatever E11 holds.
int TypeTable::days(const std::string& code) const {
    const InvestmentType* t = find(code);
    if (!t || !t->c6) return 0;
    return trunc32(t->e11);
}

// Each call reads the whole table, so a walk over many rows should keep one TypeTable instead.
int xabc_to_days(tables::Database& db, const std::string& code) { return TypeTable(db).days(code); }

}  // namespace durafin::fund
