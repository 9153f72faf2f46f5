#include "core/ledger/holdings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/common/numbers.h"
#include "core/reference/fund_accounts.h"
#include "core/tables/bulk_rows.h"
#include "core/tables/holdings_codes.h"
#include "core/tables/rows.h"

namespace durafin::ledger {

using tables::kCashCode;
using tables::kDiscountTotalCode;
using tables::kMarketTotalCode;
using tables::Tr2Row;

namespace {

using tables::is_total_code;

using Values = tables::Tr2Values;

Values values_of(const Tr2Row& r) {
    return {r.row_id, r.price1, r.price2, r.cost1,   r.cost2,  r.income, r.inc,
            r.per,    r.sxf,    r.yhs,    r.zk_rate, r.birate, r.bs};
}

void set_values(Tr2Row& r, const Values& v) {
    r.row_id = v.row_id, r.price1 = v.price1, r.price2 = v.price2, r.cost1 = v.cost1, r.cost2 = v.cost2;
    r.income = v.income, r.inc = v.inc, r.per = v.per, r.sxf = v.sxf, r.yhs = v.yhs, r.zk_rate = v.zk_rate;
    r.birate = v.birate, r.bs = v.bs;
}

// A cash row's values after the second pass, but for the fields that pass computes anew.
Values with_cash_values(Values v, double amt) {
    v.price1 = v.price2 = 1;
    v.cost1 = v.cost2 = amt;
    return v;
}

// The value fields of the rows to write, each value checked as a record checks it (so a
// value that cannot be stored is refused as before), left at the row's place in the lists
// (row-id order) and written together in one statement.
class ValueWrites {
public:
    explicit ValueWrites(std::vector<Values>& values) : values_(values), marked_(values.size()), check_(Tr2Row::def()) {
        for (size_t i = 0; i < std::size(index_); ++i)
            index_[i] = static_cast<size_t>(Tr2Row::def().field_index(tables::kValueFieldNames[i]));
    }

    // `fields`: those that differ from the stored row.
    void add(size_t place, const Values& v, tables::ValueFields fields) {
        const std::array<double, 11> numbers = v.numbers();
        for (size_t i = 0; i < numbers.size(); ++i) check_.set_cell(index_[i], numbers[i]);
        check_.set_cell(index_[11], std::int64_t{v.bs});
        values_[place] = v;
        marked_[place] = true;
        fields_ |= fields;
    }

    // In row-id order, so that the statement walks the table forwards.
    void write(tables::Database& db) {
        std::vector<const Values*> rows;
        for (size_t place = 0; place < marked_.size(); ++place)
            if (marked_[place]) rows.push_back(&values_[place]);
        tables::write_values(db, rows, fields_);
    }

private:
    std::vector<Values>& values_;
    std::vector<bool> marked_;
    tables::Record check_;
    size_t index_[std::size(tables::kValueFieldNames)] = {};  // of each value field in the record
    tables::ValueFields fields_ = 0;                          // the fields any added row changes
};

// What the second pass needs of a row besides its value fields (a cash row's amount is its
// COST1 then, and its share's currency rate comes of its BIRATE and `rate`). Rows whose text
// fields the first pass filled in, and the total rows, are kept whole instead.
struct Valued {
    std::uint32_t type = 0;                                 // its type code, in Walk::types
    float rate = 1;                                         // the currency rate of its fund account
    std::int32_t whole = -1;                                // its place in Walk::whole, if kept whole
    bool first_changed = false;                             // the first pass changed a stored value
    bool cash_changed = false;                              // a cash row's stored values differ from its cash values
    tables::ValueFields first_fields = 0, cash_fields = 0;  // the bits that differ in each
};

// The currency rates of the fund accounts a walk met last, in front of the lookup: a book
// has a few fund accounts, each met at many rows.
class AccountRates {
public:
    explicit AccountRates(reference::Lookups& lookups) : lookups_(lookups) {}

    float rate(std::string_view qsdm, std::string_view zjzh) {
        for (const Seen& s : seen_)
            if (s.zjzh == zjzh && s.qsdm == qsdm) return s.rate;
        Seen s{std::string(qsdm), std::string(zjzh), 0};
        s.rate = lookups_.zjzh_to_birate(s.qsdm, s.zjzh);
        if (seen_.size() == kKept) seen_.pop_back();
        seen_.insert(seen_.begin(), s);
        return s.rate;
    }

private:
    struct Seen {
        std::string qsdm, zjzh;
        float rate;
    };
    static constexpr size_t kKept = 16;
    reference::Lookups& lookups_;
    std::vector<Seen> seen_;
};

// A row the recalculation cannot value: one of its value fields would hold no number, or a
// rounding went past 2^53. Names the table, the row and the field, so that the row can be
// mended; the recalculation writes nothing then.
class RowOutOfRange : public NumberOutOfRange {
public:
    RowOutOfRange(const Tr2Row& r, const std::string& field, double value)
        : NumberOutOfRange(value),
          text_("表" + Tr2Row::def().file + "第" + std::to_string(r.row_id) + "号记录的字段" + field +
                "超出数值范围, 不能重算: " + general_format(value)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Refuses a row whose value fields, as a pass left them, a field cannot hold.
void check_values(const Tr2Row& r) {
    const std::array<double, 11> numbers = values_of(r).numbers();
    for (size_t i = 0; i < numbers.size(); ++i)
        if (!(std::fabs(numbers[i]) <= std::numeric_limits<float>::max()))
            throw RowOutOfRange(r, tables::kValueFieldNames[i], numbers[i]);
}

// Runs a pass over a row, naming the row where a value is out of range: a rounding that
// failed is of COST2 when COST1 came out right (the first pass), else of PER or, on the
// discounted total row, of its COST2 (the second).
template <class Pass>
auto valuing(Tr2Row& r, bool first, Pass pass) {
    try {
        auto result = pass();
        check_values(r);
        return result;
    } catch (const RowOutOfRange&) {
        throw;
    } catch (const NumberOutOfRange& e) {
        const bool cost1 = first && !(std::fabs(r.cost1) <= std::numeric_limits<float>::max());
        const char* field = first ? (cost1 ? "COST1" : "COST2") : (r.lx == kDiscountTotalCode ? "COST2" : "PER");
        throw RowOutOfRange(r, field, e.value());
    }
}

void fill_total(Tr2Row& r, std::string_view code, const char* caption, double cost, double value) {
    r.wth = tables::kTotalMark;
    r.qsdm = r.code = code;
    r.qs = r.name = r.lxm = caption;
    r.amt = r.cost1 = cost;
    r.cost2 = value;
    r.price1 = 1;
    r.price2 = cost != 0 ? value / cost : 0;  // an all-zero cost total leaves the ratio 0
    r.sxf = r.yhs = 0;
}

}  // namespace

// The rates of a type, looked up once a walk. Only a type that the type file has is kept:
// a missing type is looked up at each of its rows, so that its messages show there.
struct Holdings::TypeRates {
    bool known = false;
    float bzj = 1, sxf = 0, yhs = 0;
};

// What the first pass hands to the second, the rows in row-id order (the order they are read
// and written in) and walked in holdings order through `order`: the value fields as the first
// pass left them (those of the second pass still as stored), and the rest. Before the first
// pass the same lists hold the rows as stored, and `amounts` their amounts.

struct Holdings::Walk {
    explicit Walk(reference::Lookups& l) : lookups(l) {}

    reference::Lookups& lookups;
    std::vector<std::uint32_t> order;  // each row's place in the lists, in holdings order
    std::vector<double> amounts;       // of the rows kept in the lists, until the first pass is done
    std::vector<Values> values;
    std::vector<Valued> rows;
    std::vector<Tr2Row> whole;
    std::vector<std::string> types;
    std::vector<TypeRates> type_rates;  // of each of `types`
    std::unordered_map<std::string, std::uint32_t> type_index;
    std::uint32_t last_type = 0;
    bool has_zzc = false, has_zzz = false;

    // Rows of one type mostly come together, so the type met last is tried first.
    std::uint32_t type(std::string_view lx) {
        if (last_type < types.size() && types[last_type] == lx) return last_type;
        auto [it, added] = type_index.try_emplace(std::string(lx), static_cast<std::uint32_t>(types.size()));
        if (added) {
            const std::string& t = types.emplace_back(lx);
            type_rates.push_back(lookups.has_type(t) ? TypeRates{true, lookups.lx_bzj_rate(t),
                                                                 lookups.lx_to_sxf_rate(t), lookups.lx_to_yhs_rate(t)}
                                                     : TypeRates{});
        }
        return last_type = it->second;
    }
    void keep_whole(Tr2Row r) {
        order.push_back(static_cast<std::uint32_t>(rows.size()));
        values.push_back({});
        rows.push_back({});
        rows.back().whole = static_cast<std::int32_t>(whole.size());
        whole.push_back(std::move(r));
    }
};

namespace {

using Places = std::vector<std::pair<std::int64_t, std::uint32_t>>;

// Each row id with its place in holdings order, in row-id order. Row ids are mostly dense,
// so a table of places by id puts them in order in two steps instead of a sort.
Places places_by_row_id(const std::vector<std::int64_t>& ids) {
    Places places(ids.size());
    if (ids.empty()) return places;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const std::int64_t first = *low;
    const auto span = static_cast<std::uint64_t>(*high - first);
    if (span >= 4 * ids.size()) {
        for (size_t i = 0; i < ids.size(); ++i) places[i] = {ids[i], static_cast<std::uint32_t>(i)};
        std::sort(places.begin(), places.end());
        return places;
    }
    constexpr auto kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> place_of(static_cast<size_t>(span) + 1, kNone);
    for (size_t i = 0; i < ids.size(); ++i)
        place_of[static_cast<size_t>(ids[i] - first)] = static_cast<std::uint32_t>(i);
    size_t k = 0;
    for (size_t d = 0; d < place_of.size(); ++d)
        if (place_of[d] != kNone) places[k++] = {first + static_cast<std::int64_t>(d), place_of[d]};
    return places;
}

}  // namespace

std::string ten_thousands(double amount) { return fixed(to_decimals(amount * 0.0001, 2), 2); }

Holdings::Holdings(tables::Database& db, reference::Lookups& lookups, Prompter& prompter, Clock& clock)
    : db_(db), lookups_(lookups), prompter_(prompter), clock_(clock) {}

void value_costs(Tr2Row& r, float m, float p2) {
    const float a = static_cast<float>(r.amt);
    const float p1 = static_cast<float>(r.price1);
    r.cost1 = a * p1 * m;
    r.cost2 =
        static_cast<double>(round_half_even(r.cost1 + r.bs * static_cast<double>(a) * (static_cast<double>(p2) - p1)));
}

void value_gains(Tr2Row& r, float c, float s) {
    r.sxf = std::fabs(r.cost1) * c;
    r.yhs = std::fabs(r.cost1) * s;
    r.income = r.cost2 - r.cost1 - r.sxf - r.yhs;
}

void set_gain_rate(Tr2Row& r) { r.inc = std::trunc(r.cost1) != 0 ? r.income * 100 / r.cost1 : 9999.9; }

void value_gains(Tr2Row& r, reference::Lookups& lookups) {
    // The commission rate is looked up before the stamp duty, so that a missing type's two
    // messages come in that order.
    const float c = lookups.lx_to_sxf_rate(r.lx);
    const float s = lookups.lx_to_yhs_rate(r.lx);
    value_gains(r, c, s);
}

void value_position(Tr2Row& r, reference::Lookups& lookups, float p2) {
    value_costs(r, lookups.lx_bzj_rate(r.lx), p2);
    value_gains(r, lookups);
    set_gain_rate(r);
}

// Values a row at its current price and adds it to the totals; true when it filled in an
// empty text field (only looked at with `texts`). `rate` is the currency rate of its fund account.
bool Holdings::first_pass(Tr2Row& r, bool texts, float rate, const TypeRates* rates) {
    if (r.birate == 0) r.birate = 1;
    if (is_total_code(r.qsdm)) return false;
    if (r.bs != -1) r.bs = 1;
    if (r.lx == kCashCode) r.price1 = r.price2 = 1;  // cash is worth its amount, whatever its row says
    if (r.price2 == 0 && prompter_.ask("发现一个名为" + r.name + "的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？"))
        r.price2 = static_cast<float>(r.price1);
    value_costs(r, rates && rates->known ? rates->bzj : lookups_.lx_bzj_rate(r.lx), static_cast<float>(r.price2));
    if (r.zk_rate == 0) r.zk_rate = 1;
    const bool filled = texts && fill_texts(r);
    // Cash is worth its amount to the cent (other rows are valued in whole units), and the
    // totals add the values in 64 bits, so the fund's total is the exact sum of its parts.
    if (r.lx == kCashCode) r.cost1 = r.cost2 = r.amt;
    const double cost2 = r.cost2, weight = ratio_as_typed(rate),
                 discount = ratio_as_typed(static_cast<float>(r.zk_rate));
    totals_.cost += r.cost1 * weight;
    totals_.market += cost2 * weight;
    totals_.discount += (cost2 > 0 ? discount * cost2 : cost2) * weight;
    return filled;
}

// The date of a new lot and the names from the lookups, where they are empty; true when a
// field changed.
bool Holdings::fill_texts(Tr2Row& r) {
    bool changed = false;
    auto fill = [&changed](std::string& field, const std::string& value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    if (r.date1.empty() && r.code != kCashCode && !is_total_code(r.code)) {
        r.date1 = clock_.today();
        changed = true;
    }
    if (r.name.empty()) fill(r.name, lookups_.code_to_name(r.code));
    if (r.qs.empty()) fill(r.qs, lookups_.qsdm_to_qs(r.qsdm));
    if (r.lxm.empty()) fill(r.lxm, lookups_.lx_to_lxm(r.lx));
    if (r.zjzh.empty() && r.lx < "z") fill(r.zjzh, "?");
    if (r.qs.empty()) fill(r.qs, "?");
    if (r.gddm.empty() && r.lx < "z") fill(r.gddm, "?");
    if (r.code == kCashCode) fill(r.gddm, std::string(kCashCode));
    return changed;
}

// Whether fill_texts would change the row; when not, it looks nothing up either. `Row` is
// a Tr2Row or a Tr2Brief.
template <class Row>
bool lacks_texts(const Row& r) {
    return (r.date1.empty() && r.code != kCashCode && !is_total_code(r.code)) || r.name.empty() || r.qs.empty() ||
           r.lxm.empty() || (r.lx < "z" && (r.zjzh.empty() || r.gddm.empty())) ||
           (r.code == kCashCode && r.gddm != kCashCode);
}

double share_rate_of(const Tr2Row& r, float rate) { return r.birate > 0 ? r.birate : rate; }

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double Holdings::share_rate(const Tr2Row& r) { return share_rate_of(r, lookups_.zjzh_to_birate(r.qsdm, r.zjzh)); }

void Holdings::second_pass(Tr2Row& r, double share_rate, const TypeRates* rates) {
    if (r.lx == kCashCode) {
        r.price1 = r.price2 = 1;
        r.sxf = r.yhs = r.income = r.inc = 0;
        r.cost1 = r.cost2 = r.amt;
    } else if (r.lx == kMarketTotalCode) {
        fill_total(r, kMarketTotalCode, "市价总值", totals_.cost, totals_.market);
        r.income = static_cast<double>(totals_.market) - totals_.cost;
    } else if (r.lx == kDiscountTotalCode) {
        const double discounted = static_cast<double>(round_half_even(totals_.discount));
        fill_total(r, kDiscountTotalCode, "折扣总值", totals_.cost, discounted);
        r.price2 = totals_.cost != 0 ? static_cast<double>(totals_.discount) / totals_.cost : 0;
        r.income = static_cast<double>(totals_.discount) - totals_.cost;
    } else if (rates && rates->known) {
        value_gains(r, rates->sxf, rates->yhs);
    } else {
        value_gains(r, lookups_);
    }
    set_gain_rate(r);
    const double b = is_total_code(r.lx) ? 1 : share_rate;
    r.per = static_cast<double>(round_half_even(r.cost2 * 10000 * b / totals_.market)) * 0.01;
}

// The open rows as stored, read in row-id order (a walk of the table, where reading them in
// holdings order would look up each row apart) into the lists, with each row's place in
// holdings order. Rows the first pass may prompt for, fill in or stop at, and the total rows,
// are read again whole; of the others the lists keep the value fields, the amount, the type
// and the currency rate of the fund account (a lookup that shows no message, so that it may
// be made in any order).
void Holdings::read_stored(Walk& walk) {
    std::vector<std::int64_t> ids;  // in row-id order
    {
        const Places places = places_by_row_id(db_.select_ids(Tr2Row::def(), "No_PC"));
        walk.order.resize(places.size());
        ids.resize(places.size());
        for (size_t k = 0; k < places.size(); ++k) {
            ids[k] = places[k].first;
            walk.order[places[k].second] = static_cast<std::uint32_t>(k);
        }
    }
    walk.values.resize(ids.size());
    walk.rows.resize(ids.size());
    walk.amounts.resize(ids.size());
    if (ids.empty()) return;
    AccountRates rates(lookups_);
    size_t next = 0;
    tables::each_brief(db_, "(" + Tr2Row::def().order("No_PC").where + ")", [&](const tables::Tr2Brief& r) {
        if (next == ids.size() || r.values.row_id != ids[next]) return;
        const size_t at = next++;
        walk.values[at] = r.values;
        Valued& v = walk.rows[at];
        v.rate = rates.rate(r.qsdm, r.zjzh);
        if (r.lx.empty() || is_total_code(r.lx) || is_total_code(r.qsdm) || r.values.price2 == 0 || lacks_texts(r)) {
            v.whole = static_cast<std::int32_t>(walk.whole.size());
            walk.whole.push_back(Tr2Row::from_record(*db_.read(Tr2Row::def(), r.values.row_id)));
            return;
        }
        walk.amounts[at] = r.amt;
        v.type = walk.type(r.lx);
    });
    if (next != ids.size()) throw std::logic_error("recalculation: an open row was not read");
}

// The first pass over the open rows in holdings order, keeping what the second pass needs
// (no row is written while the rows are read); false at a row with no type code, with the
// lists cut before it.
bool Holdings::read_first_pass(Walk& walk) {
    read_stored(walk);
    Tr2Row w;  // a row rebuilt from what the read kept
    for (size_t i = 0; i < walk.order.size(); ++i) {
        const size_t k = walk.order[i];
        Valued& v = walk.rows[k];
        const bool whole = v.whole >= 0;
        if (!whole) {
            w.lx = walk.types[v.type];
            w.amt = walk.amounts[k];
            set_values(w, walk.values[k]);
        }
        Tr2Row& r = whole ? walk.whole[static_cast<size_t>(v.whole)] : w;
        if (r.lx.empty()) {
            walk.order.resize(i);
            return false;
        }
        walk.has_zzc = walk.has_zzc || r.lx == kMarketTotalCode;
        walk.has_zzz = walk.has_zzz || r.lx == kDiscountTotalCode;
        const Values stored = walk.values[k];
        const bool filled =
            valuing(r, true, [&] { return first_pass(r, whole, v.rate, whole ? nullptr : &walk.type_rates[v.type]); });
        // Kept whole: the rows filled in, the total rows, and a cash row whose COST1 the
        // first pass did not set to its amount (one with a total row's broker code): the
        // lists give the second pass a cash row's amount as its COST1.
        const bool cash = r.lx == kCashCode;
        if (filled || is_total_code(r.lx) || (whole && cash && !same_bits(r.cost1, r.amt))) {
            walk.values[k] = {};
            continue;
        }
        v.whole = -1;
        if (whole) v.type = walk.type(r.lx);
        walk.values[k] = values_of(r);
        v.first_changed = walk.values[k] != stored;
        v.first_fields = tables::differing_fields(walk.values[k], stored);
        if (!cash) continue;
        const Values cash_values = with_cash_values(walk.values[k], r.amt);
        v.cash_changed = cash_values != stored;
        v.cash_fields = tables::differing_fields(cash_values, stored);
    }
    walk.amounts = {};
    return true;
}

// Writes a row kept whole where it differs from the stored row; a new total row is added.
void Holdings::save_whole(Tr2Row& r) {
    if (r.row_id == 0) {
        tables::save_row(db_, r);
        return;
    }
    const tables::Record stored = *db_.read(Tr2Row::def(), r.row_id);
    if (!(r == Tr2Row::from_record(stored))) db_.update_changed(r.to_record(), stored);
}

// At a stop: the rows the first pass went through, as it left them.
void Holdings::save_first_pass(Walk& walk) {
    ValueWrites writes(walk.values);
    for (const std::uint32_t k : walk.order) {
        const Valued& v = walk.rows[k];
        if (v.whole >= 0) save_whole(walk.whole[static_cast<size_t>(v.whole)]);
        else if (v.first_changed) writes.add(k, walk.values[k], v.first_fields);
    }
    writes.write(db_);
}

// Shares, gains and the total rows, each row written where a value changed.
void Holdings::write_second_pass(Walk& walk) {
    ValueWrites writes(walk.values);
    Tr2Row w;  // a row rebuilt from what the first pass kept
    for (const std::uint32_t k : walk.order) {
        const Valued& v = walk.rows[k];
        if (v.whole >= 0) {
            Tr2Row& r = walk.whole[static_cast<size_t>(v.whole)];
            valuing(r, false, [&] { return second_pass(r, share_rate(r), nullptr), 0; });
            save_whole(r);
            continue;
        }
        w.lx = walk.types[v.type];
        set_values(w, walk.values[k]);
        const bool cash = w.lx == kCashCode;
        w.amt = cash ? w.cost1 : 0;  // only a cash row's second pass reads its amount
        valuing(w, false, [&] { return second_pass(w, share_rate_of(w, v.rate), &walk.type_rates[v.type]), 0; });
        const Values before = cash ? with_cash_values(walk.values[k], w.amt) : walk.values[k];
        const Values after = values_of(w);
        if ((cash ? v.cash_changed : v.first_changed) || after != before)
            writes.add(k, after, (cash ? v.cash_fields : v.first_fields) | tables::differing_fields(after, before));
    }
    writes.write(db_);
}

void Holdings::up_calc() {
    const Totals previous = totals_;
    const bool outermost = !db_.in_command();  // else a command around it may still be undone
    valued_.reset(), recorded_.reset();
    try {
        db_.command([&] {
            const ValuedAt at = inputs_now();
            const std::uint64_t shown = prompter_.shown() + lookups_.messages_shown();
            totals_ = Totals{};
            Walk walk(lookups_);
            if (!read_first_pass(walk)) {
                save_first_pass(walk);
                totals_ = previous;  // the totals of the last complete run stay in force
                stop_with(prompter_, kEmptyTypeStop);
            }
            if (totals_.market == 0) {
                save_first_pass(walk);
                totals_ = previous;
                stop_with(prompter_, reference::has_fund_account(db_) ? kZeroTotalStop : reference::kNoFundAccountYet);
            }
            if (!walk.has_zzc) {
                Tr2Row t;
                t.lx = t.code = kMarketTotalCode;
                t.zk_rate = 1;
                walk.keep_whole(t);
            }
            if (!walk.has_zzz) {
                Tr2Row t;
                t.lx = t.qsdm = t.code = kDiscountTotalCode;
                t.qs = t.name = "折扣总值";
                t.zk_rate = 1;
                walk.keep_whole(t);
            }
            write_second_pass(walk);
            record_valued(at, shown);
        });
    } catch (...) {
        totals_ = previous;  // a run that failed leaves no totals of its own
        throw;
    }
    out_of_date_ = false;
    if (outermost) valued_ = recorded_;
}

void Holdings::up_calc_if_changed() {
    const bool outermost = !db_.in_command();
    db_.command([&] {
        const ValuedAt now = inputs_now();
        if (valued_ && valued_->same_inputs(now)) return;
        const std::optional<ValuedAt> stored = read_valued_at(db_);
        if (!stored || !stored->same_inputs(now)) return up_calc();
        totals_ = {stored->cost, stored->market, stored->discount};
        recorded_ = stored;
        out_of_date_ = false;
    });
    if (outermost) valued_ = recorded_;
}

void Holdings::keep_valuation() {
    db_.command([&] {
        const std::optional<ValuedAt> stored = read_valued_at(db_);
        if (!stored) return;
        ValuedAt at = inputs_now();
        at.cost = stored->cost, at.market = stored->market, at.discount = stored->discount;
        write_valued_at(db_, at);
        db_.leave_writes_uncounted();
        recorded_ = at;
    });
}

ValuedAt Holdings::inputs_now() {
    ValuedAt at;
    at.counts = db_.change_counts();
    at.day = clock_.today().iso();
    return at;
}

void Holdings::record_valued(ValuedAt at, std::uint64_t shown_before) {
    at.cost = totals_.cost, at.market = totals_.market, at.discount = totals_.discount;
    const bool quiet = prompter_.shown() + lookups_.messages_shown() == shown_before;
    write_valued_at(db_, quiet ? std::optional<ValuedAt>(at) : std::nullopt);
    db_.leave_writes_uncounted();
    recorded_ = at;
}

std::string Holdings::market_label() const { return "市值=" + ten_thousands(totals_.market) + "万"; }

std::string Holdings::discount_label() const { return "折扣总值=" + ten_thousands(totals_.discount) + "万"; }

std::optional<Tr2Row> cash_row(tables::Database& db, const std::string& qsdm, const std::string& zjzh) {
    auto rows = tables::load_rows<Tr2Row>(
        db, "No_PC", {"\"QSDM\" = ? AND \"ZJZH\" = ? AND \"CODE\" = 'xj' AND \"WTH\" = ''", {qsdm, zjzh}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::int64_t Holdings::zjzhxj1(const std::string& qsdm, const std::string& zjzh) {
    std::optional<Tr2Row> cash = cash_row(db_, qsdm, zjzh);
    if (!cash) {
        prompter_.inform(kNoFundAccount);
        return 0;
    }
    return trunc_whole(cash->amt);
}

// The cash of a fund account: the sum of its cash rows in holdings order. Only those rows
// are read; whether the account has any open row at all is counted by the index.
std::int64_t Holdings::zjzhxj(const std::string& qsdm, const std::string& zjzh) {
    const std::string account = "\"QSDM\" = ? AND \"ZJZH\" = ?";
    const std::string open = "(" + Tr2Row::def().order("No_PC").where + ") AND ";
    if (db_.count(Tr2Row::def(), {open + account, {qsdm, zjzh}}) == 0) {
        prompter_.inform(kNoFundAccount);
        return 0;
    }
    double sum = 0;
    const int amt = Tr2Row::def().field_index("AMT");
    db_.each(Tr2Row::def(), "No_PC", {account + " AND \"CODE\" = 'xj'", {qsdm, zjzh}},
             [&](const tables::Record& r) { sum += std::get<double>(r.cell(static_cast<size_t>(amt))); });
    return trunc_whole(sum);
}

}  // namespace durafin::ledger
