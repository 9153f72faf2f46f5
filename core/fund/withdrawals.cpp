#include "core/fund/withdrawals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/valuation.h"
#include "core/tables/local_sql.h"

namespace durafin::fund {

using tables::Fund2Row;

namespace {

std::string no_investment(const Date& d, const std::string& code) {
    return "相应撤资记录(日期为" + d.iso() + ",代码为" + code +
           ")，找不到未撤资的买入基金记录,放弃此记录的平仓(撤资)处理,请事后在基金业绩计算窗口修改！";
}

std::string later_investment(const Date& d, const std::string& code) {
    return "日期为" + d.iso() + ",代码为" + code +
           "的撤资数量过大,前面买入未平仓数量不够。要冲销后面的买进数量按Yes,否则(按No)请事后在基金业绩计算窗口修改！";
}

std::string too_large(const Date& d, const std::string& code, double rest) {
    return "日期为" + d.iso() + ",代码为" + code + "的撤资数量过大,买入未平仓数量不够。超出" + general_format(rest) +
           "元,请事后在基金业绩计算窗口修改！";
}

bool is_unsettled_withdrawal(const Fund2Row& r) {
    const std::string code = trim(r.pycode);
    return code != kMarketCode && code != kManagerCode && code.rfind('$', 0) != 0 && r.czxh <= 0 && r.input < 0;
}

using GroupKey = std::pair<std::string, std::string>;  // PYCODE and XABC

GroupKey key_of(const Fund2Row& r) { return {trim(r.pycode), trim(r.xabc)}; }

// Units taken together: the units of an investment have at most three decimals, so their
// sum to thousandths is exact.
double units(double u) { return to_decimals(u, 3); }

// The valuation price a withdrawal was settled at, as out_money writes it into the
// investments it closed: the withdrawal's units times it cancels their value in every view.
double settled_price(float pw) { return decimals_if_fits(pw, 3); }

class Settlement {
public:
    Settlement(tables::Database& db, Prompter& prompter)
        : db_(db), prompter_(prompter), types_(db), valuation_(types_, prompter) {}

    int run() {
        // Settled rows take no part: only the open ones are read, and the largest serial
        // (0 at least, so that every serial given marks a row settled).
        const int m =
            std::max(0, static_cast<int>(tables::run_query(db_, "select max(CZXH) as m from fund2").number(0, "m")));
        rows_ = read_ledger(db_, {"\"CZXH\" <= 0", {}});
        std::vector<size_t> withdrawals;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const Fund2Row& r = rows_[i];
            next_id_ = std::max(next_id_, r.row_id + 1);
            if (r.czxh == 0 && r.b1 == "b") open_[key_of(r)].push_back(i);
            if (is_unsettled_withdrawal(r)) withdrawals.push_back(i);
        }
        k_ = m + 1;
        try {
            for (size_t w : withdrawals) {
                settle(w);
                ++k_;
            }
        } catch (const Stopped&) {
            throw;
        } catch (const NumberOutOfRange&) {
            throw;  // its message has been shown
        } catch (const std::exception& e) {
            prompter_.inform(e.what());
            const Fund2Row& r = rows_[current_];
            prompter_.inform(r.dt.iso() + " " + general_format(r.input) + " dmoney is " + general_format(r.dmoney));
            throw;
        }
        const int met = k_ - m - 1;
        prompter_.inform("撤资处理结束," + std::to_string(met) + "个撤资记录被处理(和投资记录相冲销)！");
        return met;
    }

private:
    // One withdrawal, worked on copies of the rows: written when it ends, forgotten when
    // an investment cannot be valued (its serial stays used).
    void settle(size_t w) {
        begin(w);
        Fund2Row& W = touch(w);
        if (W.xabc < "a") W.xabc = to_lower_ascii(W.xabc);
        key_ = key_of(W);
        open_before_ = open_[key_];
        if (W.price == 0) {
            prompter_.inform(kPriceZero);  // every investment would be worth 0
            return forget();
        }
        // Money and units are carried in 64 bits: a 32-bit float holds whole yuan only up
        // to 16,777,216, and a large withdrawal must settle to the cent.
        const float pw = static_cast<float>(W.price);
        const Date dw = W.dt;
        const double a = W.input;
        double rest = -a, u = 0;
        std::vector<size_t>& open = open_[key_];
        if (open.empty()) {
            prompter_.inform(no_investment(dw, W.pycode));
            return write();
        }
        if (rows_[open.front()].dt >= dw && !prompter_.ask(later_investment(dw, W.pycode))) return write();
        if (!value(open.front(), pw, dw)) return forget();
        for (;;) {
            const size_t i = open.front();
            if (rows_[i].dmoney > rest) {
                size_t part = 0;
                u += split_investment(i, w, rest, part);
                if (!value(part, pw, dw)) return forget();
                close_withdrawal(w, u, a, pw);
                return write();
            }
            Fund2Row& inv = touch(i);
            inv.czxh = k_;
            open.erase(open.begin());
            u += inv.unit;
            rest -= inv.dmoney;
            if (rest < 1) {
                close_withdrawal(w, u, a, pw);
                return write();
            }
            const Fund2Row& W2 = rows_[w];
            if (open.empty()) {
                prompter_.inform(too_large(dw, W2.pycode, rest));
                split_withdrawal(w, u, a, rest, pw);
                return write();
            }
            if (rows_[open.front()].dt > dw && !prompter_.ask(later_investment(dw, W2.pycode))) {
                split_withdrawal(w, u, a, rest, pw);
                return write();
            }
            if (!value(open.front(), pw, dw)) return forget();
        }
    }

    bool value(size_t i, float pw, const Date& dw) {
        current_ = i;
        return valuation_.out_money(touch(i), pw, dw);
    }

    // Investment I worth more than the rest: I keeps the closed share with this serial, and
    // an open part of the remainder takes its place among the open investments. The open
    // part puts in its share of the money, to cents, at I's own price, and holds the units
    // that money buys there, as every later recalculation computes them; the closed part
    // keeps the rest of I's money and units, so that the two parts add up to I exactly.
    // Gives the units closed and the open part's index.
    double split_investment(size_t i, size_t w, double rest, size_t& part_index) {
        Fund2Row& inv = touch(i);
        const double d = inv.dmoney;
        const double e = d - rest;
        Fund2Row part;
        part.dt = inv.dt, part.qsdm = inv.qsdm, part.zjzh = inv.zjzh, part.name = inv.name, part.xabc = inv.xabc;
        part.num = inv.num, part.note = inv.note, part.pycode = rows_[w].pycode;
        part.input = to_decimals(inv.input * e / d, 2);
        part.price = inv.price;
        part.unit = fund::units_bought(part.input, part.price);
        part.dmoney = to_decimals(e, 2);
        part.b1 = "b";
        inv.input = to_decimals(inv.input - part.input, 2);
        inv.unit = units(inv.unit - part.unit);
        inv.czxh = k_;
        inv.dmoney = to_decimals(rest, 2);
        const double closed_units = inv.unit;
        std::vector<size_t>& open = open_[key_];
        open.erase(open.begin());
        const size_t added = part_index = add(part);
        auto at = std::upper_bound(open.begin(), open.end(), added,
                                   [&](size_t x, size_t y) { return ledger_less(rows_[x], rows_[y]); });
        open.insert(at, added);
        return closed_units;
    }

    void close_withdrawal(size_t w, double u, double a, float pw) {
        Fund2Row& W = touch(w);
        current_ = w;
        W.unit = -units(u);
        W.dmoney = a;
        W.czxh = k_;
        W.l_price = settled_price(pw);
    }

    // Not enough open investments: the withdrawal keeps the covered amount and a new
    // unsettled withdrawal of the rest follows it (not settled by this run). The two add
    // up to the amount asked for; the rest's units are what it redeems at the withdrawal's
    // price, as every later recalculation computes them.
    void split_withdrawal(size_t w, double u, double a, double rest, float pw) {
        Fund2Row& W = touch(w);
        current_ = w;
        Fund2Row r;
        r.dt = W.dt, r.qsdm = W.qsdm, r.zjzh = W.zjzh, r.pycode = W.pycode, r.name = W.name, r.xabc = W.xabc;
        r.input = -to_decimals(rest, 2);
        r.price = decimals_if_fits(pw, 4);
        r.unit = fund::units_bought(r.input, r.price);
        r.num = W.num;
        r.b1 = "s";
        W.unit = -units(u);
        W.input = to_decimals(a - r.input, 2);
        W.dmoney = W.input;
        W.czxh = k_;
        W.l_price = settled_price(pw);
        add(r);
    }

    // The working copy of one withdrawal's rows.
    void begin(size_t w) {
        current_ = w;
        originals_.clear();
        first_new_ = rows_.size();
        open_before_.clear();
    }
    Fund2Row& touch(size_t i) {
        if (i < first_new_ && !originals_.count(i)) originals_.emplace(i, rows_[i]);
        return rows_[i];
    }
    size_t add(Fund2Row r) {
        r.row_id = next_id_++;
        rows_.push_back(std::move(r));
        return rows_.size() - 1;
    }
    void forget() {
        for (auto& [i, row] : originals_) rows_[i] = row;
        rows_.resize(first_new_);
        open_[key_] = open_before_;
    }
    void write() {
        for (auto& [i, before] : originals_)
            if (!(rows_[i] == before)) db_.update_changed(rows_[i].to_record(), before.to_record());
        for (size_t i = first_new_; i < rows_.size(); ++i) {
            Fund2Row& r = rows_[i];
            const std::int64_t planned = r.row_id;
            r.row_id = 0;
            tables::save_row(db_, r);
            if (r.row_id != planned) next_id_ = std::max(next_id_, r.row_id + 1);
        }
    }

    tables::Database& db_;
    Prompter& prompter_;
    TypeTable types_;
    Valuation valuation_;
    std::vector<Fund2Row> rows_;
    std::map<GroupKey, std::vector<size_t>> open_;  // open investments in ledger order
    int k_ = 1;
    std::int64_t next_id_ = 1;
    size_t current_ = 0;
    // The withdrawal being worked on.
    std::map<size_t, Fund2Row> originals_;
    size_t first_new_ = 0;
    std::vector<size_t> open_before_;
    GroupKey key_;
};

}  // namespace

int price_settled_withdrawals(tables::Database& db) {
    int written = 0;
    // Such rows are few or none: they are read in one walk, without counting them first.
    for (Fund2Row& w :
         tables::load_rows<Fund2Row>(db, "", {"\"CZXH\" > 0 AND \"INPUT\" < 0 AND \"L_PRICE\" = 0", {}})) {
        w.l_price = settled_price(static_cast<float>(w.price));
        tables::save_row(db, w);
        ++written;
    }
    return written;
}

int settle_withdrawals(tables::Database& db, Prompter& prompter) {
    int met = 0;
    db.command([&] { met = Settlement(db, prompter).run(); });
    return met;
}

}  // namespace durafin::fund
