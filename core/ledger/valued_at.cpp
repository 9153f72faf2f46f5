#include "core/ledger/valued_at.h"

namespace durafin::ledger {

namespace {

bool same(const std::optional<ValuedAt>& a, const std::optional<ValuedAt>& b) {
    if (!a || !b) return !a && !b;
    return a->same_inputs(*b) && a->cost == b->cost && a->market == b->market && a->discount == b->discount;
}

}  // namespace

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
    if (same(read_valued_at(db), v)) return;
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
