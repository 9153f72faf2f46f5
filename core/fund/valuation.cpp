#include "core/fund/valuation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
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

// Hands each open row but the market rows to `row`, in key order, read straight from the
// statement into one row that each row overwrites (calc needs one row at a time), with the
// checks from_record makes: the fields calc reads and the other numbers. Only those are set.
void each_open_row(tables::Database& db, const std::function<void(Fund2Row&)>& row) {
    LedgerColumns c(db,
                    {"DT", "PYCODE", "NAME", "INPUT", "XABC", "UNIT", "INC", "PRICE", "FUND", "PER", "L_PRICE",
                     "DMONEY", "SZ", "SHZ", "B1", "CZXH"},
                    {"\"CZXH\" <= 0 AND \"PYCODE\" <> ?", {std::string(kMarketCode)}});
    Fund2Row r;
    while (c.next()) {
        r.row_id = c.row_id(), r.dt = c.date();
        c.text(r.pycode), c.text(r.name);
        r.input = c.number();
        c.text(r.xabc);
        r.unit = c.number(), r.inc = c.number(), r.price = c.number(), r.fund = c.number(), r.per = c.number();
        r.l_price = c.number(), r.dmoney = c.number(), r.sz = c.number(), r.shz = c.number();
        c.text(r.b1);
        r.czxh = c.integer();
        row(r);
    }
}

// Messages kept until calc has read every open row, so that a row it cannot read stops it
// before any message is shown, as when the rows were all read before the first was valued.
class HeldMessages : public Prompter {
public:
    void inform(const std::string& text) override { texts_.push_back(text); }
    bool ask(const std::string& text) override { throw std::logic_error("calc asks no question: " + text); }
    void show(Prompter& prompter) const {
        for (const std::string& text : texts_) prompter.inform(text);
    }

private:
    std::vector<std::string> texts_;
};

// The fields a normalisation may change, as a whole typed row of the normalised row would
// write them (in their stored forms), for a row whose other fields stay as they are.
struct NormalisedRow {
    static constexpr const char* kFields[] = {"XABC", "CZXH", "B1", "L_PRICE", "DMONEY"};
    std::int64_t row_id = 0;
    unsigned changed = 0;  // bit k for kFields[k]
    std::string xabc, b1;
    std::int64_t czxh = 0;
    double l_price = 0, dmoney = 0;
};

// The writes of calc, made when every row has been valued: most rows change only in
// L_PRICE and DMONEY, written together by one set-based UPDATE; a normalised row is written
// field by field, as its whole typed row with the checks of a stored row would be.
class ValuationWrites {
public:
    // Keeps the change of `row` from `before`. A normalised row is read whole and made a
    // record at once, so that a row no record may hold stops calc at its place in the walk;
    // only its changed fields are kept.
    void keep(tables::Database& db, const Fund2Row& row, const Fund2Row& before) {
        if (row.xabc == before.xabc && row.czxh == before.czxh && row.b1 == before.b1)
            return values_.push_back({row.row_id, row.l_price, row.dmoney});
        const Fund2Row was = Fund2Row::from_record(*db.read(Fund2Row::def(), row.row_id));
        Fund2Row now = was;
        now.xabc = row.xabc, now.czxh = row.czxh, now.b1 = row.b1, now.l_price = row.l_price, now.dmoney = row.dmoney;
        const tables::Record to = now.to_record(), from = was.to_record();
        static const std::array<size_t, std::size(NormalisedRow::kFields)> field = [] {
            std::array<size_t, std::size(NormalisedRow::kFields)> f{};
            for (size_t k = 0; k < f.size(); ++k)
                f[k] = static_cast<size_t>(Fund2Row::def().field_index(NormalisedRow::kFields[k]));
            return f;
        }();
        NormalisedRow n;
        n.row_id = row.row_id;
        for (size_t k = 0; k < field.size(); ++k)
            if (!(to.cell(field[k]) == from.cell(field[k]))) n.changed |= 1u << k;
        n.xabc = std::get<std::string>(to.cell(field[0])), n.czxh = std::get<std::int64_t>(to.cell(field[1]));
        n.b1 = std::get<std::string>(to.cell(field[2]));
        n.l_price = std::get<double>(to.cell(field[3])), n.dmoney = std::get<double>(to.cell(field[4]));
        normalised_.push_back(std::move(n));
    }

    void write(tables::Database& db) {
        for (const NormalisedRow& n : normalised_) write_normalised(db, n);
        // The walk went in key order; the update walks the table in row-id order.
        std::sort(values_.begin(), values_.end(),
                  [](const NewValue& x, const NewValue& y) { return x.row_id < y.row_id; });
        tables::NumberRows rows{{"L_PRICE", "DMONEY"}, {}, {}};
        rows.ids.reserve(values_.size()), rows.values.reserve(2 * values_.size());
        for (const NewValue& v : values_) rows.add(v.row_id, {v.l_price, v.dmoney});
        tables::write_numbers(db, Fund2Row::def(), rows);
    }

private:
    // The new L_PRICE and DMONEY of a row whose other fields stay as they are.
    struct NewValue {
        std::int64_t row_id;
        double l_price, dmoney;
    };

    static void write_normalised(tables::Database& db, const NormalisedRow& n) {
        std::string sets;
        for (size_t k = 0; k < std::size(NormalisedRow::kFields); ++k)
            if (n.changed & (1u << k))
                sets += (sets.empty() ? "" : ", ") + tables::sql_name(NormalisedRow::kFields[k]) + " = ?";
        SQLite::Statement& st = db.statement("UPDATE fund2 SET " + sets + " WHERE rowid = ?");
        int i = 0;
        if (n.changed & 1u) st.bind(++i, n.xabc);
        if (n.changed & 2u) st.bind(++i, n.czxh);
        if (n.changed & 4u) st.bind(++i, n.b1);
        if (n.changed & 8u) st.bind(++i, n.l_price);
        if (n.changed & 16u) st.bind(++i, n.dmoney);
        st.bind(++i, n.row_id);
        st.exec();
    }

    std::vector<NewValue> values_;
    std::vector<NormalisedRow> normalised_;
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

// The open rows are walked once, straight from the statement; what changes is written when
// the walk has ended, and only if it ended without a stop, which rolls the command back.
int calc(tables::Database& db, Prompter& prompter) {
    int written = 0;
    db.command([&] {
        const std::int64_t last_id = last_row_id(db);
        if (last_id == 0) return;
        const Fund2Row last = Fund2Row::from_record(*db.read(Fund2Row::def(), last_id));
        const float a = static_cast<float>(last.price);
        const Date d = last.dt;
        const TypeTable types(db);
        HeldMessages held;
        const Valuation valuation(types, held);
        ValuationWrites writes;
        std::exception_ptr stop;  // what ended the valuation; the rows after it are still read
        each_open_row(db, [&](Fund2Row& row) {
            if (stop || is_market(row)) return;
            try {
                const Fund2Row before = row;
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
                if (row == before) return;
                writes.keep(db, row, before);
                ++written;
            } catch (...) {
                stop = std::current_exception();
            }
        });
        held.show(prompter);
        if (stop) std::rethrow_exception(stop);
        writes.write(db);
        written += price_settled_withdrawals(db);
        db.wrote(Fund2Row::def());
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
