#include "core/fund/valuation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/withdrawals.h"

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

// Most rows of a valuation change only in L_PRICE and DMONEY: those two are written by one
// prepared statement, the others field by field.
void write_row(tables::Database& db, const Fund2Row& row, const Fund2Row& before) {
    Fund2Row values_only = before;
    values_only.l_price = row.l_price, values_only.dmoney = row.dmoney;
    if (!(values_only == row)) return db.update_changed(row.to_record(), before.to_record());
    SQLite::Statement& st = db.statement("UPDATE fund2 SET \"L_PRICE\" = ?, \"DMONEY\" = ? WHERE rowid = ?");
    st.bind(1, row.l_price);
    st.bind(2, row.dmoney);
    st.bind(3, static_cast<std::int64_t>(row.row_id));
    st.exec();
}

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

int calc(tables::Database& db, Prompter& prompter) {
    int written = 0;
    db.command([&] {
        const std::int64_t last_id = last_row_id(db);
        if (last_id == 0) return;
        const Fund2Row last = Fund2Row::from_record(*db.read(Fund2Row::def(), last_id));
        const float a = static_cast<float>(last.price);
        const Date d = last.dt;
        const TypeTable types(db);
        const Valuation valuation(types, prompter);
        // Only the open rows that are not market rows are read.
        for (Fund2Row& row : read_ledger(db, {"\"CZXH\" <= 0 AND \"PYCODE\" <> ?", {std::string(kMarketCode)}})) {
            if (is_market(row)) continue;
            const Fund2Row before = row;
            if (row.xabc < "ZZZZ") row.xabc = to_lower_ascii(row.xabc);
            if (row.czxh < 0) row.czxh = 0;
            if (trim(row.xabc).empty()) {
                prompter.inform("发现一个投资人记录(日期:" + row.dt.iso() + "投资人:" + row.name + kNoTypeFilled);
                row.xabc = kDefaultType;
            }
            if (trim(row.b1).empty()) row.b1 = round_half_even(row.input) >= 1 ? "b" : "s";
            if (row.input > 0) {
                valuation.out_money(row, a, d);
            } else {
                row.dmoney = row.input;
                row.l_price = row.price;
            }
            if (row == before) continue;
            write_row(db, row, before);
            ++written;
        }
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
