#include "core/broker/booked_rows.h"

namespace durafin::broker {

namespace {

bool is_trade(const TradeRow& row) { return row.kind == ActionKind::Buy || row.kind == ActionKind::Sell; }

void bind_optional(SQLite::Statement& st, int index, const std::optional<double>& value) {
    if (value) st.bind(index, *value);
    else st.bind(index);
}

bool exists(SQLite::Statement& st) {
    const bool found = st.executeStep();
    st.reset();
    return found;
}

}  // namespace

bool booked_before(tables::Database& db, const FundAccountKey& account, const TradeRow& row) {
    const std::string where = "SELECT 1 FROM wsp.broker_rows WHERE qsdm = ? AND zjzh = ? AND day = ? AND ";
    SQLite::Statement* st = nullptr;
    if (is_trade(row) && !row.trade_id.empty()) {
        st = &db.statement(where + "code = ? AND trade_id = ?");
        st->bind(4, row.code);
        st->bind(5, row.trade_id);
    } else if (is_trade(row)) {
        st = &db.statement(where +
                           "code = ? AND trade_id = '' AND contract_id = ? AND action = ? AND quantity IS ? AND "
                           "price IS ?");
        st->bind(4, row.code);
        st->bind(5, row.contract_id);
        st->bind(6, row.action);
        bind_optional(*st, 7, row.quantity);
        bind_optional(*st, 8, row.price);
    } else {
        st = &db.statement(where + "code = ? AND action = ? AND amount IS ? AND balance IS ?");
        st->bind(4, row.code);
        st->bind(5, row.action);
        bind_optional(*st, 6, row.net_cash);
        bind_optional(*st, 7, row.cash_balance);
    }
    st->bind(1, account.qsdm);
    st->bind(2, account.zjzh);
    st->bind(3, row.date.iso());
    return exists(*st);
}

void record_booked(tables::Database& db, const FundAccountKey& account, const TradeRow& row, const std::string& wth,
                   const std::string& now) {
    SQLite::Statement& st = db.statement(
        "INSERT INTO wsp.broker_rows (qsdm, zjzh, day, action, code, quantity, price, amount, balance, trade_id, "
        "contract_id, wth, imported) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, account.qsdm);
    st.bind(2, account.zjzh);
    st.bind(3, row.date.iso());
    st.bind(4, row.action);
    st.bind(5, row.code);
    bind_optional(st, 6, row.quantity);
    bind_optional(st, 7, row.price);
    bind_optional(st, 8, row.net_cash);
    bind_optional(st, 9, row.cash_balance);
    st.bind(10, row.trade_id);
    st.bind(11, row.contract_id);
    st.bind(12, wth);
    st.bind(13, now);
    st.exec();
}

}  // namespace durafin::broker
