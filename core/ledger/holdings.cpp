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

// A row's share of the three totals, as the first pass values it.
struct Holdings::Weighed {
    double cost = 0, market = 0, discount = 0;
};

// What the first pass hands to the second: of the open rows (by their place in row-id order,
// the order they are read and written in) only each row's share of the totals, until the
// totals are added up in holdings order, and the rows that are kept whole. The second pass
// computes the other rows again from the stored rows as it writes them, so that nothing else
// is kept of a row: the first pass of such a row needs nothing but the row and its rates.
// Kept whole are the rows the first pass may prompt for, fill in or stop at, the total rows,
// rows of a type the type file lacks (whose messages show in holdings order) and rows whose
// first pass fails (so that the error names the first of them in holdings order).
struct Holdings::Walk {
    explicit Walk(reference::Lookups& l) : lookups(l), account_rates(l) {}

    struct Whole {
        Tr2Row row;
        float rate = 1;  // the currency rate of its fund account
    };

    reference::Lookups& lookups;
    AccountRates account_rates;
    std::vector<std::int64_t> ids;            // of the open rows, ascending: a row's place is its index here
    std::vector<std::uint32_t> order;         // the places in holdings order
    std::vector<Weighed> shares;              // by place, of the rows not kept whole, until the first pass is done
    std::vector<bool> kept_whole;             // by place
    std::vector<std::uint32_t> whole_places;  // of the rows kept whole, ascending
    std::vector<Whole> whole;                 // those rows, in the same order
    std::vector<Tr2Row> added;                // the total rows the book lacks, valued after every other row
    tables::ValueFields first_fields = 0;     // the fields the first pass changes in any row not kept whole
    Tr2Row scratch;                           // a row built again from its stored values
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
    void keep_whole(std::uint32_t place, float rate, Tr2Row r) {
        kept_whole[place] = true;
        whole_places.push_back(place);
        whole.push_back({std::move(r), rate});
    }
    Whole& whole_at(std::uint32_t place) {
        const auto it = std::lower_bound(whole_places.begin(), whole_places.end(), place);
        return whole[static_cast<size_t>(it - whole_places.begin())];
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

// Values a row at its current price and adds its share to the totals, or hands the share to
// `share` where given; true when it filled in an empty text field (only looked at with
// `texts`). `rate` is the currency rate of its fund account.
bool Holdings::first_pass(Tr2Row& r, bool texts, float rate, const TypeRates* rates, Weighed* share) {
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
    const Weighed w{r.cost1 * weight, cost2 * weight, (cost2 > 0 ? discount * cost2 : cost2) * weight};
    if (share) *share = w;
    else add_share(w);
    return filled;
}

void Holdings::add_share(const Weighed& w) {
    totals_.cost += w.cost;
    totals_.market += w.market;
    totals_.discount += w.discount;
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
// holdings order would look up each row apart; open rows far apart among closed ones are
// looked up by id), with each row's place in holdings order: of each row its share of the
// totals after the first pass, or the row kept whole (read again).
void Holdings::read_stored(Walk& walk) {
    {
        const Places places = places_by_row_id(db_.select_ids(Tr2Row::def(), "No_PC"));
        walk.order.resize(places.size());
        walk.ids.resize(places.size());
        for (size_t k = 0; k < places.size(); ++k) {
            walk.ids[k] = places[k].first;
            walk.order[places[k].second] = static_cast<std::uint32_t>(k);
        }
    }
    const std::vector<std::int64_t>& ids = walk.ids;
    walk.shares.resize(ids.size());
    walk.kept_whole.resize(ids.size());
    if (ids.empty()) return;
    size_t next = 0;
    tables::each_brief(db_, open_rows(), ids, [&](const tables::Tr2Brief& r) {
        if (next == ids.size() || r.values.row_id != ids[next]) return;
        const auto at = static_cast<std::uint32_t>(next++);
        const float rate = walk.account_rates.rate(r.qsdm, r.zjzh);
        if (!(r.lx.empty() || is_total_code(r.lx) || is_total_code(r.qsdm) || r.values.price2 == 0 || lacks_texts(r))) {
            try {
                if (revalue(walk, r, false, &walk.shares[at])) {
                    walk.first_fields |= tables::differing_fields(values_of(walk.scratch), r.values);
                    return;
                }
            } catch (const NumberOutOfRange&) {
                // kept whole: the holdings-order walk fails at it, unless it stops before
            }
        }
        walk.keep_whole(at, rate, Tr2Row::from_record(*db_.read(Tr2Row::def(), r.values.row_id)));
    });
    if (next != ids.size()) throw std::logic_error("recalculation: an open row was not read");
}

// The first pass over a row as stored into `walk.scratch`, and with `second` the second pass
// after it, with the rates of its type; false, with nothing done, for a type the type file
// lacks. Only a row whose first pass needs nothing but its rates comes here (see Walk): its
// broker code is not a total's, so the scratch row leaves it empty. Without `second`, the
// row's share of the totals goes to `share`.
bool Holdings::revalue(Walk& walk, const tables::Tr2Brief& r, bool second, Weighed* share) {
    const std::uint32_t t = walk.type(r.lx);
    const TypeRates& rates = walk.type_rates[t];
    if (!rates.known) return false;
    const float rate = walk.account_rates.rate(r.qsdm, r.zjzh);
    Tr2Row& w = walk.scratch;
    w.lx = walk.types[t];
    w.amt = r.amt;
    set_values(w, r.values);
    Weighed unused;
    valuing(w, true, [&] { return first_pass(w, false, rate, &rates, share ? share : &unused); });
    if (second) valuing(w, false, [&] { return second_pass(w, share_rate_of(w, rate), &rates), 0; });
    return true;
}

// The first pass over the open rows in holdings order, adding up the totals (no row is
// written while the rows are read); false at a row with no type code, with the order cut
// before it.
bool Holdings::read_first_pass(Walk& walk) {
    read_stored(walk);
    for (size_t i = 0; i < walk.order.size(); ++i) {
        const std::uint32_t k = walk.order[i];
        if (!walk.kept_whole[k]) {
            add_share(walk.shares[k]);
            continue;
        }
        Walk::Whole& w = walk.whole_at(k);
        Tr2Row& r = w.row;
        if (r.lx.empty()) {
            walk.order.resize(i);
            return false;
        }
        walk.has_zzc = walk.has_zzc || r.lx == kMarketTotalCode;
        walk.has_zzz = walk.has_zzz || r.lx == kDiscountTotalCode;
        valuing(r, true, [&] { return first_pass(r, true, w.rate, nullptr); });
    }
    std::vector<Weighed>().swap(walk.shares);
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

// The fields the second pass computes: INCOME, INC, PER, SXF and YHS.
constexpr tables::ValueFields kSecondPassFields = (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8);

// Writes the rows not kept whole that the walk's order holds, each valued again from the
// stored row by the first pass (and with `second` the second), where a value changed.
void Holdings::write_revalued(Walk& walk, bool second) {
    std::vector<bool> walked(walk.ids.size());
    for (const std::uint32_t k : walk.order) walked[k] = !walk.kept_whole[k];
    // Of the fields the first pass leaves, a row's second pass changes only those it computes
    // anew (a cash row's prices and values it sets as the first pass did).
    const tables::ValueFields fields = walk.first_fields | (second ? kSecondPassFields : 0);
    tables::revalue_rows(db_, open_rows(), walk.ids, fields,
                         [&](size_t place, const tables::Tr2Brief& r, tables::Tr2Values& out) {
                             if (!walked[place]) return false;
                             if (!revalue(walk, r, second, nullptr))
                                 throw std::logic_error("recalculation: a row of an unknown type was not kept whole");
                             out = values_of(walk.scratch);
                             if (tables::differing_fields(out, r.values) & ~fields)
                                 throw std::logic_error("recalculation: a row changed a field left unwritten");
                             return out != r.values;
                         });
}

// At a stop: the rows the first pass went through, as it left them.
void Holdings::save_first_pass(Walk& walk) {
    write_revalued(walk, false);
    for (const std::uint32_t k : walk.order)
        if (walk.kept_whole[k]) save_whole(walk.whole_at(k).row);
}

// Shares, gains and the total rows, each row written where a value changed: the rows not
// kept whole in one statement, then the rows kept whole in holdings order.
void Holdings::write_second_pass(Walk& walk) {
    try {
        write_revalued(walk, true);
    } catch (const NumberOutOfRange&) {
        fail_in_holdings_order(walk);
        throw;
    }
    auto value = [&](Tr2Row& r) {
        valuing(r, false, [&] { return second_pass(r, share_rate(r), nullptr), 0; });
        save_whole(r);
    };
    for (const std::uint32_t k : walk.order)
        if (walk.kept_whole[k]) value(walk.whole_at(k).row);
    for (Tr2Row& r : walk.added) value(r);
}

// After a row failed its second pass in the walk of the rows in row-id order: the second pass
// in holdings order up to the first row that fails, so that its error names that row, and the
// messages of the rows kept whole before it show as in a walk in holdings order.
void Holdings::fail_in_holdings_order(Walk& walk) {
    for (const std::uint32_t k : walk.order) {
        if (walk.kept_whole[k]) {
            Tr2Row& r = walk.whole_at(k).row;
            valuing(r, false, [&] { return second_pass(r, share_rate(r), nullptr), 0; });
            continue;
        }
        const Tr2Row stored = Tr2Row::from_record(*db_.read(Tr2Row::def(), walk.ids[k]));
        tables::Tr2Brief b;
        b.values = values_of(stored), b.amt = stored.amt, b.qsdm = stored.qsdm, b.zjzh = stored.zjzh, b.lx = stored.lx;
        revalue(walk, b, true, nullptr);
    }
}

std::string Holdings::open_rows() { return Tr2Row::def().order("No_PC").where; }

void Holdings::up_calc() {
    const Totals previous = totals_;
    const bool outermost = !db_.in_command();  // else a command around it may still be undone
    valued_.reset(), recorded_.reset();
    try {
        db_.command([&] {
            keep_last_valuation(db_, clock_.today().iso());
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
                Tr2Row& t = walk.added.emplace_back();
                t.lx = t.code = kMarketTotalCode;
                t.zk_rate = 1;
            }
            if (!walk.has_zzz) {
                Tr2Row& t = walk.added.emplace_back();
                t.lx = t.qsdm = t.code = kDiscountTotalCode;
                t.qs = t.name = "折扣总值";
                t.zk_rate = 1;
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

Tr2Row new_cash_row(const std::string& qsdm, const std::string& qs, const std::string& zjzh, double birate,
                    double amount) {
    Tr2Row row;
    row.qsdm = qsdm, row.qs = qs, row.zjzh = zjzh, row.gddm = tables::kCashCode;
    row.code = row.lx = tables::kCashCode;
    row.name = row.lxm = "现金";
    row.amt = amount;
    row.price1 = row.price2 = 1;
    row.bs = 1;
    row.birate = birate;
    row.zk_rate = 1;
    return row;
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
