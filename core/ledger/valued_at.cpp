/*
 * Keeps the one-row valuation record and a per-day history of account values. keep_last_valuation
 * compares the stored record's counters with the database's current ones. When they match and the
 * record's day is earlier than today, it copies the confirmed rows' sums into account_values under
 * that day. account_values_now runs the same summing query with the day bound as its first column.
 */
#include "core/ledger/valued_at.h"

namespace durafin::ledger {

namespace {

// Two absent records match; an absent and a present one never do.
bool same(const std::optional<ValuedAt>& a, const std::optional<ValuedAt>& b) {
    if (!a || !b) return !a && !b;
    return a->same_inputs(*b) && a->cost == b->cost && a->market == b->market && a->discount == b->discount;
}

// Each fund account's cash and open lots among the confirmed rows (no pending orders, frozen
// funds or total rows), by broker code and fund account.
constexpr const char* kAccountValuesSql =
    "SELECT ?, \"QSDM\", \"ZJZH\", sum(CASE WHEN \"CODE\" = 'xj' THEN \"AMT\" ELSE 0 END), "
    "sum(CASE WHEN \"CODE\" = 'xj' THEN 0 ELSE \"COST1\" END), "
    "sum(CASE WHEN \"CODE\" = 'xj' THEN 0 ELSE \"COST2\" END) FROM wsp.tr2 "
    "WHERE \"WTH\" = '' AND \"QSDM\" NOT IN ('zzc', 'zzz') GROUP BY \"QSDM\", \"ZJZH\"";

std::vector<AccountValue> read_values(SQLite::Statement& st) {
    std::vector<AccountValue> out;
    while (st.executeStep())
        out.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                       st.getColumn(3).getDouble(), st.getColumn(4).getDouble(), st.getColumn(5).getDouble()});
    // Resets the cached statement so the next call can run it from the start.
    st.reset();
    return out;
}

}  // namespace

std::vector<AccountValue> account_values_now(tables::Database& db, const std::string& day) {
    SQLite::Statement& st = db.statement(kAccountValuesSql);
    st.bind(1, day);
    return read_values(st);
}

std::vector<AccountValue> account_value_history(tables::Database& db) {
    return read_values(
        db.statement("SELECT day, qsdm, zjzh, cash, cost, market FROM wsp.account_values ORDER BY day, qsdm, zjzh"));
}

void keep_last_valuation(tables::Database& db, const std::string& today) {
    const std::optional<ValuedAt> stored = read_valued_at(db);
    // Nothing is kept when no valuation is stored or when its day is today or later, with days
    // compared as yyyy-mm-dd text. It is also skipped when rows have changed since that valuation,
    // since the sums would then no longer be that day's.
    if (!stored || stored->day >= today || !(stored->counts == db.change_counts())) return;
    SQLite::Statement& seen = db.statement("SELECT 1 FROM wsp.account_values WHERE day = ? LIMIT 1");
    seen.bind(1, stored->day);
    const bool kept = seen.executeStep();
    seen.reset();
    // A row already stored for that day means it was kept before, so the insert runs at most once
    // per day.
    if (kept) return;
    SQLite::Statement& st = db.statement(std::string("INSERT OR REPLACE INTO wsp.account_values ") + kAccountValuesSql);
    st.bind(1, stored->day);
    st.exec();
    db.leave_writes_uncounted();  // derived from what the counters already cover
}

std::optional<ValuedAt> read_valued_at(tables::Database& db) {
    SQLite::Statement& st =
        db.statement("SELECT account_count, shared_count, day, cost, market, discount FROM wsp.valued_at");
    if (!st.executeStep()) return std::nullopt;
    ValuedAt v;
    v.counts = {st.getColumn(1).getInt64(), st.getColumn(0).getInt64()};
    v.day = st.getColumn(2).getString();
    v.cost = st.getColumn(3).getDouble();
    v.market = st.getColumn(4).getDouble();
    v.discount = st.getColumn(5).getDouble();
    st.reset();
    return v;
}

void write_valued_at(tables::Database& db, const std::optional<ValuedAt>& v) {
    // An equal record is left alone, so repeated recalculations giving the same totals write
    // nothing.
    if (same(read_valued_at(db), v)) return;
    // At most one row is kept: the old one goes first, and nullopt leaves the table empty.
    db.statement("DELETE FROM wsp.valued_at").exec();
    if (!v) return;
    SQLite::Statement& st = db.statement("INSERT INTO wsp.valued_at VALUES (?, ?, ?, ?, ?, ?)");
    st.bind(1, static_cast<std::int64_t>(v->counts.account));
    st.bind(2, static_cast<std::int64_t>(v->counts.shared));
    st.bind(3, v->day);
    st.bind(4, v->cost);
    st.bind(5, v->market);
    st.bind(6, v->discount);
    st.exec();
}

}  // namespace durafin::ledger
