#include "core/fund/valuation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/withdrawals.h"
#include "core/tables/bulk_numbers.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

inline constexpr const char* kNoTypeFilled = ")没有类型定义,且填以缺省类型y。";

std::string undefined_type(const Fund2Row& r) {
    return "发现基金管理窗口中的一种投资类型: " + r.xabc + "(日期:" + r.dt.iso() + "投资人:" + r.name +
           "),定义窗口中没有，请修改后再操作！";
}

bool is_market(const Fund2Row& r) { return trim(r.pycode) == kMarketCode; }

// The value of the row after what its type keeps: steps of the guarantee, the commission
// tiers and the two fees, each working value a 32-bit float.
float value_by_type(const Fund2Row& row, const InvestmentType& ty, float a, float r, float t, float t2, const Date& d) {
    float v = static_cast<float>(row.unit * a);
    bool commission = true;
    if (ty.c5) {
        const float g = static_cast<float>(ty.e9 * 0.01 * t);
        if (r > g) {
            v = static_cast<float>(row.input * (1.0 + r));
        } else {
            const float s = static_cast<float>(g - r);  // the shortfall below the guarantee
            v = static_cast<float>(row.input * ((1.0 + g) - (1 - ty.e10 * 0.01) * s));
            commission = false;
        }
    }
    if (commission && ty.c2) {
        float c = static_cast<float>(ty.e4 * 0.01 * over(r, static_cast<float>(ty.e3 * 0.01 * t)));
        if (ty.c3) {
            c = static_cast<float>(c + ty.e6 * over(r, static_cast<float>(ty.e5 * 0.01 * t2)) * 0.01);
            if (ty.c4) c = static_cast<float>(c + ty.e8 * over(r, static_cast<float>(ty.e7 * 0.01 * t2)) * 0.01);
        }
        v = static_cast<float>(row.input * (1.0 + r - c));
    }
    if (ty.c1) {
        // Days held, never negative: a later investment offset by an earlier withdrawal is
        // charged nothing rather than paid a negative fee.
        const double days = std::max(0, d.serial() - row.dt.serial());
        v = static_cast<float>(v - days * ty.e2 * row.unit * (row.price + a) / 2 * 0.01 / 365);
    }
    if (ty.c9) v = static_cast<float>(v - row.unit * a * ty.e12 * 0.01);
    return v;
}

// The fields calc reads of each open row, in this order: those it uses, the other numbers,
// which a typed row's read checks, and Num, for the row's place in key order.
const std::vector<std::string> kOpenRowFields = {"DT",  "PYCODE", "NAME", "INPUT", "XABC",    "UNIT",
                                                 "INC", "PRICE",  "FUND", "PER",   "L_PRICE", "DMONEY",
                                                 "SZ",  "SHZ",    "B1",   "CZXH",  "Num"};

// The open row as the UPDATE hands it over, with the checks from_record makes: the fields
// calc reads and the other numbers. Only those are set.
Fund2Row open_row(const tables::ReadRow& c) {
    Fund2Row r;
    r.row_id = c.row_id(), r.dt = Date::parse(c.text(0));
    r.pycode = c.text(1), r.name = c.text(2);
    r.input = c.number(3);
    r.xabc = c.text(4);
    r.unit = c.number(5), r.inc = c.number(6), r.price = c.number(7), r.fund = c.number(8), r.per = c.number(9);
    r.l_price = c.number(10), r.dmoney = c.number(11), r.sz = c.number(12), r.shz = c.number(13);
    r.b1 = c.text(14);
    r.czxh = static_cast<int>(c.integer(15)), r.num = static_cast<int>(c.integer(16));
    return r;
}

// A row's place in the ledger's key order (DT, PYCODE, Num, CZXH, XABC, B1, row id), from
// its stored values, compared as SQLite compares them: the walk goes in row-id order, and
// what it met is put back into key order afterwards.
struct LedgerKey {
    std::string dt, pycode;
    std::int64_t num = 0, czxh = 0;
    std::string xabc, b1;
    std::int64_t row_id = 0;
    auto operator<=>(const LedgerKey&) const = default;
};

LedgerKey key_of(const tables::ReadRow& c) {
    return {std::string(c.text(0)), std::string(c.text(1)),  c.integer(16), c.integer(15),
            std::string(c.text(4)), std::string(c.text(14)), c.row_id()};
}

// What stops calc at a row: the first in key order counts, as in a walk in key order.
struct Stop {
    LedgerKey at;
    std::exception_ptr error;
};

void keep_first(std::optional<Stop>& first, LedgerKey at, std::exception_ptr error) {
    if (!first || at < first->at) first = Stop{std::move(at), std::move(error)};
}

// Messages kept with the place of their row until calc has read every open row, so that a
// row it cannot read stops it before any message is shown, and shown in key order up to
// the row that stopped it, as a walk in key order shows them.
class HeldMessages : public Prompter {
public:
    void at(const tables::ReadRow* row) { row_ = row; }
    void inform(const std::string& text) override { texts_.push_back({key_of(*row_), texts_.size(), text}); }
    bool ask(const std::string& text) override { throw std::logic_error("calc asks no question: " + text); }
    size_t size() const { return texts_.size(); }
    void show(Prompter& prompter, const std::optional<Stop>& stop) {
        std::sort(texts_.begin(), texts_.end(),
                  [](const Held& x, const Held& y) { return std::tie(x.at, x.order) < std::tie(y.at, y.order); });
        for (const Held& h : texts_)
            if (!stop || !(stop->at < h.at)) prompter.inform(h.text);
    }

private:
    struct Held {
        LedgerKey at;
        size_t order;
        std::string text;
    };
    const tables::ReadRow* row_ = nullptr;
    std::vector<Held> texts_;
};

// Normalises and values one open row as calc does (type codes in lower case, the default
// type for rows without one, B1, negative serials, then L_PRICE and DMONEY), with its
// messages to `held`. What it throws stops calc at the row.
void value_open_row(Fund2Row& row, const Valuation& valuation, float a, const Date& d, Prompter& held) {
    if (row.xabc < "ZZZZ") row.xabc = to_lower_ascii(row.xabc);
    if (row.czxh < 0) row.czxh = 0;
    if (trim(row.xabc).empty()) {
        held.inform("发现一个投资人记录(日期:" + row.dt.iso() + "投资人:" + row.name + kNoTypeFilled);
        row.xabc = kDefaultType;
    }
    if (trim(row.b1).empty()) row.b1 = round_half_even(row.input) >= 1 ? "b" : "s";
    if (row.input > 0) {
        valuation.out_money(row, a, d);
    } else {
        row.dmoney = row.input;
        row.l_price = row.price;
    }
}

// A row whose normalisation changes more than its L_PRICE and DMONEY: written after the
// walk, field by field, as its whole typed row with the checks of a stored row would be.
struct NormalisedRow {
    static constexpr const char* kFields[] = {"XABC", "CZXH", "B1", "L_PRICE", "DMONEY"};
    LedgerKey at;
    std::int64_t row_id = 0;
    unsigned changed = 0;  // bit k for kFields[k]
    std::string xabc, b1;
    std::int64_t czxh = 0;
    double l_price = 0, dmoney = 0;

    // The row's changed fields in their stored forms: the row is read whole and made a
    // record, so that a row no record may hold stops calc at its place.
    void make_record(tables::Database& db) {
        const Fund2Row was = Fund2Row::from_record(*db.read(Fund2Row::def(), row_id));
        Fund2Row now = was;
        now.xabc = xabc, now.czxh = static_cast<int>(czxh), now.b1 = b1, now.l_price = l_price, now.dmoney = dmoney;
        const tables::Record to = now.to_record(), from = was.to_record();
        static const std::array<size_t, std::size(kFields)> field = [] {
            std::array<size_t, std::size(kFields)> f{};
            for (size_t k = 0; k < f.size(); ++k) f[k] = static_cast<size_t>(Fund2Row::def().field_index(kFields[k]));
            return f;
        }();
        for (size_t k = 0; k < field.size(); ++k)
            if (!(to.cell(field[k]) == from.cell(field[k]))) changed |= 1u << k;
        xabc = std::get<std::string>(to.cell(field[0])), czxh = std::get<std::int64_t>(to.cell(field[1]));
        b1 = std::get<std::string>(to.cell(field[2]));
        l_price = std::get<double>(to.cell(field[3])), dmoney = std::get<double>(to.cell(field[4]));
    }

    void write(tables::Database& db) const {
        std::string sets;
        for (size_t k = 0; k < std::size(kFields); ++k)
            if (changed & (1u << k)) sets += (sets.empty() ? "" : ", ") + tables::sql_name(kFields[k]) + " = ?";
        SQLite::Statement& st = db.statement("UPDATE fund2 SET " + sets + " WHERE rowid = ?");
        int i = 0;
        if (changed & 1u) st.bind(++i, xabc);
        if (changed & 2u) st.bind(++i, czxh);
        if (changed & 4u) st.bind(++i, b1);
        if (changed & 8u) st.bind(++i, l_price);
        if (changed & 16u) st.bind(++i, dmoney);
        st.bind(++i, row_id);
        st.exec();
    }
};

// The walk of calc over the open rows, in one UPDATE that writes the new L_PRICE and
// DMONEY of each row whose other fields stay as they are; the normalised rows, the
// messages and what stopped the walk are kept for afterwards.
class OpenRowsWalk {
public:
    OpenRowsWalk(const TypeTable& types, float a, const Date& d) : valuation_(types, held_), a_(a), d_(d) {}

    // Whether the row read as `c` is written, with its new L_PRICE and DMONEY in `out`.
    bool row(const tables::ReadRow& c, std::vector<double>& out) {
        Fund2Row row;
        try {
            row = open_row(c);
        } catch (...) {
            keep_first(unreadable_, key_of(c), std::current_exception());
            return false;
        }
        if (is_market(row)) return false;
        held_.at(&c);
        try {
            const Fund2Row before = row;
            value_open_row(row, valuation_, a_, d_, held_);
            if (row == before) return false;
            if (row.xabc != before.xabc || row.czxh != before.czxh || row.b1 != before.b1) {
                normalised_.push_back({key_of(c), row.row_id, 0, row.xabc, row.b1, row.czxh, row.l_price, row.dmoney});
                return false;
            }
            out = {row.l_price, row.dmoney};
            return true;
        } catch (...) {
            keep_first(stop_, key_of(c), std::current_exception());
            return false;
        }
    }

    // After the walk: an unreadable row is thrown before any message is shown; else the
    // normalised rows before the first stop are made records, in key order, the messages
    // up to the stop shown and the stop thrown. Gives the normalised rows to write.
    std::deque<NormalisedRow>& finish(tables::Database& db, Prompter& prompter) {
        if (unreadable_) std::rethrow_exception(unreadable_->error);
        std::sort(normalised_.begin(), normalised_.end(),
                  [](const NormalisedRow& x, const NormalisedRow& y) { return x.at < y.at; });
        for (NormalisedRow& n : normalised_) {
            if (stop_ && stop_->at < n.at) break;
            try {
                n.make_record(db);
            } catch (...) {
                keep_first(stop_, n.at, std::current_exception());
            }
        }
        held_.show(prompter, stop_);
        if (stop_) std::rethrow_exception(stop_->error);
        return normalised_;
    }

    // The messages the walk met.
    size_t shown() const { return held_.size(); }

private:
    HeldMessages held_;
    const Valuation valuation_;
    float a_;
    Date d_;
    // A ledger none of whose rows calc has seen normalises nearly every row: kept in blocks,
    // so that no growing copy holds the rows twice over.
    std::deque<NormalisedRow> normalised_;
    std::optional<Stop> unreadable_, stop_;
};

}  // namespace

double steps_if_fits(double scaled, int k, double otherwise) {
    static const double step[] = {1, 0.1, 0.01, 0.001, 0.0001};
    const double whole = std::nearbyint(scaled);
    if (!std::isfinite(whole) || std::fabs(whole) > 2147483647.0) return otherwise;
    return whole * step[k];
}

double decimals_if_fits(double x, int k) {
    static const double scale[] = {1, 10, 100, 1000, 10000};
    return steps_if_fits(x * scale[k], k, x);
}

double whole32(double x, const Fund2Row& row, Prompter& prompter) {
    try {
        return static_cast<double>(round32(x));
    } catch (const NumberOutOfRange&) {
        prompter.inform(row.dt.iso() + " " + row.pycode + kOutOfRange);
        throw;
    }
}

bool Valuation::out_money(Fund2Row& row, float a, const Date& d) const {
    if (row.price == 0) {
        prompter_.inform(kPriceZero);
        return false;
    }
    const float r = static_cast<float>(a / row.price - 1);
    float v = static_cast<float>(row.unit * a);
    if (type_key(row.xabc) != kDefaultType) {
        const float t = over(static_cast<float>(d.serial()), static_cast<float>(row.dt.serial())) / 365.0f;
        const InvestmentType* ty = types_.find(row.xabc);
        if (!ty) {
            prompter_.inform(undefined_type(row));
            return false;
        }
        const float t2 = ty->c8 && t < 1 ? 1.0f : t;
        v = value_by_type(row, *ty, a, r, t, t2, d);
    }
    const double l_price = whole32(static_cast<double>(a) * 1000, row, prompter_) * 0.001;
    row.dmoney = whole32(v, row, prompter_);
    row.l_price = l_price;
    return true;
}

bool ledger_less(const Fund2Row& a, const Fund2Row& b) {
    const std::string da = a.dt.iso(), db = b.dt.iso();
    return std::tie(da, a.pycode, a.num, a.czxh, a.xabc, a.b1, a.row_id) <
           std::tie(db, b.pycode, b.num, b.czxh, b.xabc, b.b1, b.row_id);
}

// The change counters of the two files when calc last ran without showing a message (the
// ledger and the type table are what it reads), kept in the account's file: a run with the
// same counters would show nothing and write nothing new.
std::optional<tables::ChangeCounts> valued_at(tables::Database& db) {
    SQLite::Statement& st = db.statement("SELECT account_count, shared_count FROM wsp.fund_valued_at");
    std::optional<tables::ChangeCounts> at;
    if (st.executeStep()) at = tables::ChangeCounts{st.getColumn(1).getInt64(), st.getColumn(0).getInt64()};
    st.reset();
    return at;
}

void record_valued_at(tables::Database& db, const std::optional<tables::ChangeCounts>& at) {
    db.statement("DELETE FROM wsp.fund_valued_at").exec();
    if (!at) return;
    SQLite::Statement& st = db.statement("INSERT INTO wsp.fund_valued_at VALUES (?, ?)");
    st.bind(1, at->account), st.bind(2, at->shared);
    st.exec();
}

// The open rows are walked once, in one UPDATE that writes as it reads; the normalised rows
// are written when the walk has ended, and only if it ended without a stop, which undoes the
// walk's writes and rolls the command back. Nothing is done when nothing changed since a run
// that showed no message; such a run's own writes raise no counter, so that the next run
// finds them unchanged.
int calc(tables::Database& db, Prompter& prompter) {
    int written = 0;
    // A stop rolls back a command of its own; a step of a larger command undoes its own
    // writes (a savepoint costs a copy of every page written, so only then).
    const bool step = db.in_command();
    db.command([&] {
        const tables::ChangeCounts now = db.change_counts();
        if (valued_at(db) == now) return;
        const std::int64_t last_id = last_row_id(db);
        if (last_id == 0) return;
        const Fund2Row last = Fund2Row::from_record(*db.read(Fund2Row::def(), last_id));
        const TypeTable types(db);
        OpenRowsWalk walk(types, static_cast<float>(last.price), last.dt);
        std::optional<tables::Savepoint> undone_if_stopped;
        if (step) undone_if_stopped.emplace(db);
        written = tables::update_numbers(
            db, Fund2Row::def(), {"\"CZXH\" <= 0 AND \"PYCODE\" <> ?", {std::string(kMarketCode)}}, kOpenRowFields,
            {"L_PRICE", "DMONEY"},
            [&walk](const tables::ReadRow& c, std::vector<double>& out) { return walk.row(c, out); });
        const std::deque<NormalisedRow>& normalised = walk.finish(db, prompter);
        if (undone_if_stopped) undone_if_stopped->release();
        for (const NormalisedRow& n : normalised) n.write(db);
        written += static_cast<int>(normalised.size()) + price_settled_withdrawals(db);
        db.wrote(Fund2Row::def());
        const bool quiet = walk.shown() == 0;
        record_valued_at(db, quiet ? std::optional<tables::ChangeCounts>(now) : std::nullopt);
        if (quiet) db.leave_writes_uncounted();
    });
    return written;
}

tables::QueryResult open_values(tables::Database& db, const std::string& pycode) {
    std::string sql =
        "select DT, PYCODE, NAME, XABC, INPUT, UNIT, PRICE, L_PRICE, DMONEY from \"fund2.DB\" "
        "where CZXH = 0 and PYCODE <> '***'";
    tables::QueryParams params;
    if (!pycode.empty()) {
        sql += " and PYCODE = :code";
        params.push_back({"code", trim(pycode)});
    }
    return tables::run_query(db, sql + " order by DT, PYCODE, Num, CZXH, XABC, B1, rowid", params);
}

}  // namespace durafin::fund
