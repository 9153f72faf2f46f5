#include "core/fund/fund_ledger.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

constexpr int kShortRun = 15;             // rows a recalculation always covers at the end
constexpr int kNumberBack = 20;           // rows the numbering looks back
constexpr double kWholeUnits = 10000000;  // payments above this buy whole units
constexpr const char* kMarketName = "市场";

const Date kFirstDate(1960, 1, 1);
const Date kLastDate(2050, 1, 1);

template <class Row>
bool is_market(const Row& r) {
    return trim(r.pycode) == kMarketCode;
}

// Whether a number is beyond what a stored number may hold (a 32-bit float's range).
bool beyond_single(double x) { return std::fabs(x) > std::numeric_limits<float>::max(); }

// round(x) or trunc(x) of a ledger value; a value no whole number holds stops the
// recalculation at its row.
double whole_of(std::int64_t (*to_whole)(double), double x, const CalcRow& r, Prompter& prompter) {
    try {
        return static_cast<double>(to_whole(x));
    } catch (const NumberOutOfRange&) {
        stop_with(prompter, r.dt.iso() + " " + r.pycode + kOutOfRange);
    }
}

double whole(double x, const CalcRow& r, Prompter& prompter) { return whole_of(round_half_even, x, r, prompter); }

}  // namespace

FundLedger::FundLedger(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock)
    : db_(db), holdings_(holdings), prompter_(prompter), clock_(clock) {}

std::vector<Fund2Row> read_ledger(tables::Database& db, const tables::Condition& where) {
    std::vector<Fund2Row> all;
    all.reserve(static_cast<size_t>(db.count(Fund2Row::def(), where)));
    db.each(Fund2Row::def(), "", where, [&all](const tables::Record& r) { all.push_back(Fund2Row::from_record(r)); });
    return all;
}

std::vector<Fund2Row> FundLedger::rows() { return read_ledger(db_); }

LedgerColumns::LedgerColumns(tables::Database& db, const std::vector<const char*>& fields,
                             const tables::Condition& where)
    : st_(db.sql(), [&] {
          const tables::TableDef& t = Fund2Row::def();
          std::string sql = "SELECT rowid";
          for (const char* f : fields) sql += ", " + tables::sql_name(f);
          sql += " FROM fund2";
          if (!where.sql.empty()) sql += " WHERE (" + where.sql + ")";
          return sql + " ORDER BY " + t.order("").order_by;
      }()) {
    for (const char* f : fields) fields_.push_back(static_cast<size_t>(Fund2Row::def().field_index(f)));
    for (size_t i = 0; i < where.values.size(); ++i)
        tables::Database::bind(st_, static_cast<int>(i + 1), where.values[i]);
}

bool LedgerColumns::next() {
    if (!st_.executeStep()) return false;
    row_id_ = st_.getColumn(0).getInt64();
    column_ = 1;
    return true;
}

void LedgerColumns::text(std::string& out) {
    const SQLite::Column c = st_.getColumn(column_++);
    if (c.isNull()) out.clear();
    else out.assign(static_cast<const char*>(c.getBlob()), static_cast<size_t>(c.size()));
}

double LedgerColumns::number() {
    const double v = st_.getColumn(column_).getDouble();
    return tables::checked_number(Fund2Row::def(), fields_[static_cast<size_t>(column_++ - 1)], row_id_, v);
}

Date LedgerColumns::date() {
    std::string s;
    text(s);
    return Date::parse(s);
}

int LedgerColumns::integer() { return static_cast<int>(st_.getColumn(column_++).getInt64()); }

// Only the fields the recalculation reads are read, with the checks a whole row's read
// makes of them and of the other numbers, which it reads to know whether the row holds a
// number no stored number may hold.
std::vector<CalcRow> FundLedger::calc_rows(const tables::Condition& where) {
    std::vector<CalcRow> all;
    all.reserve(static_cast<size_t>(db_.count(Fund2Row::def(), where)));
    LedgerColumns c(db_,
                    {"DT", "PYCODE", "INPUT", "UNIT", "INC", "PRICE", "FUND", "PER", "L_PRICE", "DMONEY", "SZ", "SHZ",
                     "CZXH", "Num"},
                    where);
    while (c.next()) {
        CalcRow r;
        r.row_id = c.row_id(), r.dt = c.date();
        c.text(r.pycode);
        r.input = c.number(), r.unit = c.number(), r.inc = c.number(), r.price = c.number(), r.fund = c.number();
        const double others[] = {c.number(), c.number(), c.number(), c.number(), c.number()};
        r.czxh = c.integer(), r.num = c.integer();
        r.beyond_single = std::any_of(std::begin(others), std::end(others), beyond_single);
        for (double x : {r.input, r.unit, r.inc, r.price, r.fund})
            r.beyond_single = r.beyond_single || beyond_single(x);
        all.push_back(std::move(r));
    }
    return all;
}

// The key order walked backwards from the end of its index, so only the last row is read.
std::int64_t last_row_id(tables::Database& db) {
    std::string order;
    for (const std::string& key : Fund2Row::def().order("").keys) order += tables::sql_name(key) + " DESC, ";
    SQLite::Statement& st = db.statement("SELECT rowid FROM fund2 ORDER BY " + order + "rowid DESC LIMIT 1");
    const std::int64_t id = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    st.reset();  // no statement left open to hold a read of the file
    return id;
}

std::int64_t FundLedger::last_row() { return last_row_id(db_); }

std::optional<Fund2Row> FundLedger::row(std::int64_t row_id) {
    std::optional<tables::Record> r = db_.read(Fund2Row::def(), row_id);
    if (!r) return std::nullopt;
    return Fund2Row::from_record(*r);
}

// Whether a manager row exists, without reading the ledger: SQLite picks from the index by
// code the few rows whose code, trimmed, may be the manager's (it begins with the manager's
// code followed by nothing or blanks, all below "!", or with a blank), and the code is
// compared trimmed as everywhere else.
bool FundLedger::has_manager() {
    SQLite::Statement& st =
        db_.statement("SELECT PYCODE FROM fund2 WHERE (PYCODE >= ?1 AND PYCODE < ?1 || '!') OR PYCODE < '!'");
    st.bind(1, kManagerCode);
    bool found = false;
    while (!found && st.executeStep()) found = trim(st.getColumn(0).getString()) == kManagerCode;
    st.reset();
    return found;
}

void FundLedger::open() {
    std::int64_t manager = 0;
    db_.command([&] {
        if (has_manager()) return;
        std::vector<Fund2Row> all = rows();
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
        std::vector<CalcRow> all = calc_rows();
        count = up_calc(all, from);
    });
    return count;
}

int FundLedger::up_calc(std::vector<CalcRow>& all, std::int64_t from) {
    if (all.empty()) return 0;
    const int count = recompute(all, position_of(all, from));
    fill_numbers(all, all.size() - 1);
    return count;
}

namespace {

// A payment's unit price: the running price to three decimals. A row booked at the running
// price to four decimals keeps it, so a payment made at the unit price buys what it is worth.
double payment_price(const CalcRow& r, float p, Prompter& prompter) {
    const double running = whole(static_cast<double>(p) * 1000, r, prompter) * 0.001;
    if (r.price != 0 && whole(r.price * 1000, r, prompter) * 0.001 == running) return r.price;
    return running;
}

// Units a payment buys: hundredths, whole units above ten million.
double units_of(const CalcRow& r, Prompter& prompter) {
    if (r.price == 0) stop_with(prompter, r.dt.iso() + " " + r.pycode + kOutOfRange);
    if (r.input > kWholeUnits) return whole(r.input / r.price, r, prompter);
    return whole(r.input / r.price * 100, r, prompter) * 0.01;
}

// A money value to the cent.
double in_cents(double x, const CalcRow& r, Prompter& prompter) { return whole(x * 100, r, prompter) / 100; }

// The first row whose running total was never computed (no price yet) or no longer adds up
// (a row written or changed since the last recalculation, or marked stale); the size when
// every row does. The first row is the ledger's base and only counts when it has no price.
size_t first_uncomputed(const std::vector<CalcRow>& all) {
    if (!all.empty() && all[0].price == 0) return 0;
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i].stale || !tables::computed_after(all[i], all[i - 1])) return i;
    return all.size();
}

}  // namespace

// Recomputes the rows after the base row: the row asked for, or the row before the first
// row that is not computed when that comes earlier, so a recalculation never measures a
// total against a row whose own total is stale. Gives how many rows were recomputed.
int FundLedger::recompute(std::vector<CalcRow>& all, size_t from) {
    const size_t dirty = first_uncomputed(all);
    // A ledger whose first row has no price starts from the fund's first price, 1.
    float p = 1;
    double f = 0;
    size_t begin = 0;
    if (dirty != 0) {
        size_t base = std::min(from, dirty - 1);
        while (base > 0 && all[base].price == 0) --base;
        p = static_cast<float>(all[base].price);
        f = all[base].fund;
        begin = base + 1;
    }
    int count = 0;
    for (size_t i = begin; i < all.size(); ++i) {
        CalcRow& r = all[i];
        const CalcRow before = r;
        if (r.dt.empty() || r.dt > kLastDate || r.dt < kFirstDate) stop_with(prompter_, kBadDate);
        r.input = in_cents(r.input, r, prompter_);
        r.fund = in_cents(f + r.input, r, prompter_);
        if (is_market(r)) {
            if (f != 0) {
                r.inc = whole((r.fund / f - 1) * 10000, r, prompter_) * 0.01;
                r.price = whole(r.fund / f * p * 10000, r, prompter_) * 0.0001;
            } else {
                r.price = p;
            }
        } else {
            r.inc = 0;
            r.price = payment_price(r, p, prompter_);
            // A settled row (serial above 0) keeps its units: a settled withdrawal holds
            // minus the units of the investments it closed.
            const bool settled = r.czxh > 0;
            if (!settled && r.input == 0 && trim(r.pycode) == kManagerCode) r.unit = 0;
            if (!settled && r.input != 0) r.unit = units_of(r, prompter_);
            if (r.czxh < 1) r.czxh = 0;
        }
        write_changed(r, before);
        r.stale = false;
        p = static_cast<float>(r.price);
        f = r.fund;
        ++count;
    }
    return count;
}

void FundLedger::get_cost3_total() {
    db_.command([&] {
        holdings_.up_calc_if_changed();  // a stop here ends the command: a partial total would move the price
        std::vector<CalcRow> all = calc_rows();
        add_today(all);
        holdings_.keep_valuation();
    });
}

// When a recalculation follows (`recomputed_next`) and today's market row already holds the
// payment it would be given, the row is not written: it is only marked for that
// recalculation, which derives its total and price as it would after the write and writes
// them only where they differ. So opening a window twice on an unchanged book writes nothing.
void FundLedger::add_today(std::vector<CalcRow>& all, bool recomputed_next) {
    const double a = holdings_.totals().discount;
    if (all.empty()) return;
    const Date today = clock_.today();
    if (all.back().dt > today) stop_with(prompter_, kFutureRow);
    // The gain is measured against running totals that add up.
    recompute(all, all.size() - 1);
    double b = a;
    size_t i = all.size();
    while (i > 0 && all[i - 1].dt == today && !is_market(all[i - 1])) b -= all[--i].input;
    if (i == 0) return;  // every row is today's payment: nothing earlier to measure the gain against
    Fund2Row market;
    double g = 0;
    if (all[i - 1].dt == today) {  // today's market row is rewritten
        if (i < 2) return;
        market = *row(all[i - 1].row_id);
        g = b - all[i - 2].fund;
    } else {
        g = b - all[i - 1].fund;
    }
    const Fund2Row stored = market;
    market.dt = today;
    market.pycode = kMarketCode, market.name = kMarketName;
    market.input = static_cast<double>(round_half_even(g * 100)) / 100;
    market.fund = a;
    market.price = 0;  // its price is derived by the next recalculation from here
    const bool added = market.row_id == 0;
    if (recomputed_next && !added && stored.pycode == market.pycode && stored.name == market.name &&
        stored.input == market.input) {
        all[i - 1].stale = true;
        return;
    }
    tables::save_row(db_, market);
    reread_today(all, today, added);
}

// The rows dated today or later come last in key order; they are read again where the new
// market row may have joined them, rather than placing it by hand.
void FundLedger::reread_today(std::vector<CalcRow>& all, const Date& today, bool added) {
    std::vector<CalcRow> tail = calc_rows({"\"DT\" >= ?", {today.iso()}});
    all.resize(all.size() - (tail.size() - (added ? 1 : 0)));
    std::move(tail.begin(), tail.end(), std::back_inserter(all));
}

// The ledger is read once; every step goes on with the rows as the step before left them.
void FundLedger::recalculate(std::int64_t cursor) {
    db_.command([&] {
        std::vector<CalcRow> all = calc_rows();
        up_calc(all, cursor);
        holdings_.up_calc_if_changed();  // a stop here ends the command: a partial total would move the price
        add_today(all, true);
        if (up_calc(all, cursor) < kShortRun && !all.empty()) {
            const size_t from = all.size() > static_cast<size_t>(kShortRun) ? all.size() - 1 - kShortRun : 0;
            up_calc(all, all[from].row_id);
        }
        holdings_.keep_valuation();
    });
}

int FundLedger::fillnum(std::int64_t from) {
    int n = 0;
    db_.command([&] {
        std::vector<CalcRow> all = calc_rows();
        if (!all.empty()) n = fill_numbers(all, position_of(all, from));
    });
    return n;
}

int FundLedger::fill_numbers(std::vector<CalcRow>& all, size_t from) {
    size_t i = from > static_cast<size_t>(kNumberBack) ? from - kNumberBack : 0;
    while (i > 0 && (is_market(all[i]) || all[i].num < 2)) --i;
    int n = all[i].num == 0 ? 1 : all[i].num;
    for (size_t j = i + 1; j < all.size(); ++j) {
        if (is_market(all[j])) continue;
        ++n;
        if (j + 1 < all.size() && all[j + 1].num == n) renumber(all[j + 1], n + 100);
        if (all[j].num != n) renumber(all[j], n);
    }
    return n;
}

// The whole row is written with its new serial, as stored (the kept fields are as written).
void FundLedger::renumber(CalcRow& r, int num) {
    Fund2Row whole_row = *row(r.row_id);
    whole_row.num = num;
    tables::save_row(db_, whole_row);
    r.num = whole_row.num;
}

std::int64_t FundLedger::up() {
    std::vector<Fund2Row> all = rows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->dt.empty()) return it->row_id;
    return all.empty() ? 0 : all.front().row_id;
}

// Writes the fields the recalculation sets that differ from the row as read, in one UPDATE
// by row id; a row already right is not written at all, and the ledger's key index (which
// holds CZXH) is left alone unless its serial changes. A row holding a number no stored
// number may hold is refused as the whole record's check refuses it.
void FundLedger::write_changed(const CalcRow& r, const CalcRow& before) {
    static const char* const names[] = {"INPUT", "UNIT", "INC", "PRICE", "FUND"};
    const double now[] = {r.input, r.unit, r.inc, r.price, r.fund};
    const double was[] = {before.input, before.unit, before.inc, before.price, before.fund};
    std::string sets;
    for (size_t k = 0; k < std::size(names); ++k)
        if (now[k] != was[k]) sets += (sets.empty() ? "" : ", ") + tables::sql_name(names[k]) + " = ?";
    if (r.czxh != before.czxh) sets += (sets.empty() ? "" : ", ") + tables::sql_name("CZXH") + " = ?";
    if (sets.empty()) return;
    if (r.beyond_single) {  // the whole row as stored, which refuses its number
        const Fund2Row was = *row(r.row_id);
        Fund2Row now = was;
        now.input = r.input, now.unit = r.unit, now.inc = r.inc, now.price = r.price, now.fund = r.fund;
        now.czxh = r.czxh;
        return db_.update_changed(now.to_record(), was.to_record());
    }
    SQLite::Statement& st = db_.statement("UPDATE fund2 SET " + sets + " WHERE rowid = ?");
    int i = 0;
    for (size_t k = 0; k < std::size(names); ++k)
        if (now[k] != was[k]) st.bind(++i, now[k]);
    if (r.czxh != before.czxh) st.bind(++i, static_cast<std::int64_t>(r.czxh));
    st.bind(++i, static_cast<std::int64_t>(r.row_id));
    st.exec();
    db_.wrote(Fund2Row::def());
}

std::string FundLedger::pycode_to_name(const std::string& code) {
    for (const Fund2Row& r : rows())
        if (trim(r.pycode) == trim(code)) return r.name;
    return "";
}

}  // namespace durafin::fund
