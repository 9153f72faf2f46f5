/*
 * Reads and writes per-type options kept in type_options beside the lx type table, through the
 * database's shared prepared statements. Each statement is reset after use so that the next call
 * can bind it again. A stored row decides the option; without one, the type's name in lx decides
 * it. type_options reads every type row and resets its statement before asking for each type's
 * option.
 */
#include "core/reference/type_options.h"

#include <SQLiteCpp/Statement.h>

#include <string_view>

namespace durafin::reference {

namespace {

// The name that marks an A-share type in the type table ("A股" in the shipped table).
constexpr std::string_view kAShareName = "A股";

constexpr const char* kOptionSql = "SELECT dividend_tax_by_holding FROM type_options WHERE lx = ?";
// An upsert on lx: setting the same type again replaces its value, so the table keeps one row per
// type.
constexpr const char* kSetSql =
    "INSERT INTO type_options (lx, dividend_tax_by_holding) VALUES (?, ?) "
    "ON CONFLICT (lx) DO UPDATE SET dividend_tax_by_holding = excluded.dividend_tax_by_holding";
constexpr const char* kNameSql = "SELECT \"Lxm\" FROM lx WHERE \"Lx\" = ? LIMIT 1";
constexpr const char* kTypesSql =
    "SELECT \"Lx\", \"Lxm\" FROM lx WHERE \"Lx\" <> 'zzc' AND \"Lx\" <> 'zzz' ORDER BY \"Lx\", rowid";

}  // namespace

bool dividend_tax_by_holding(tables::Database& db, const std::string& lx) {
    SQLite::Statement& st = db.statement(kOptionSql);
    st.bind(1, lx);
    if (st.executeStep()) {
        // Any non-zero stored value counts as on.
        const bool on = st.getColumn(0).getInt() != 0;
        st.reset();
        return on;
    }
    SQLite::Statement& name = db.statement(kNameSql);
    name.bind(1, lx);
    // Only the first name row is tested; a type missing from lx fails executeStep and gives false.
    const bool a_share = name.executeStep() && name.getColumn(0).getString().starts_with(kAShareName);
    name.reset();
    return a_share;
}

void set_dividend_tax_by_holding(tables::Database& db, const std::string& lx, bool on) {
    db.command([&] {
        SQLite::Statement& st = db.statement(kSetSql);
        st.bind(1, lx);
        st.bind(2, on ? 1 : 0);
        st.exec();
        st.reset();
    });
}

std::vector<TypeOption> type_options(tables::Database& db) {
    std::vector<std::pair<std::string, std::string>> types;
    SQLite::Statement& st = db.statement(kTypesSql);
    while (st.executeStep()) types.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getString());
    st.reset();
    std::vector<TypeOption> out;
    for (auto& [lx, lxm] : types) out.push_back({lx, lxm, dividend_tax_by_holding(db, lx)});
    return out;
}

}  // namespace durafin::reference
