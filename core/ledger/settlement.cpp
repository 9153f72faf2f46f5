// Settlement of a confirmed order: a buy becomes an open holding; a sell closes open lots of
// the same broker, shareholder code, security and side (an exact lot first, otherwise in
// holdings order, splitting the last lot), closes its own row with its fees, and moves the
// fund account's cash. The whole settlement is one command: it completes, stops at one of
// its documented questions, or leaves the table exactly as it was.
//
// Cash follows the money that really moves. Opening a position pays its margin share of
// the value and the fees; closing one gets back the margin share of what the lots cost
// plus the gain or loss on them (for a short, the fall in price), less the fees. For a
// long stock position (margin 1) that is exactly the sale's value less its fees. Each
// closed lot keeps its realised values, computed as the recalculation values an open lot
// but at the closing price.
//
// A long buy is also recorded as a purchase, and a long sale takes its shares from the
// purchases first in, first out; for a type whose dividends are taxed by holding period the
// tax on the dividend those shares received comes off the cash in the same command
// (dividend_tax.h).
#include <cmath>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/ledger/dividend_tax.h"
#include "core/ledger/holdings.h"
#include "core/ledger/orders.h"
#include "core/reference/type_options.h"
#include "core/tables/holdings_codes.h"

namespace durafin::ledger {

using tables::Tr2Row;

namespace {

inline constexpr const char* kNoNumber = "无委托或成交代号,退回到主窗口选择！";
inline constexpr const char* kZeroQuantity = "数量为零，简单删除!";
inline constexpr const char* kCashRowAdded = "没找到相应的现金记录, 已插入一个新的现金记录！";
inline constexpr const char* kSettled = "确认成交处理成功,按OK继续！(左手按空格键选择亦可)";
inline constexpr const char* kOversold = "0???";

class Settlement {
public:
    Settlement(Orders& orders, const OrderFields& fields)
        : o_(orders), db_(orders.db()), look_(orders.lookups()), p_(orders.prompter()), f_(fields) {}

    void run() {
        if (trim(f_.wth).empty()) stop_with(p_, kNoNumber);
        v_ = o_.read(f_);
        if (v_.quantity == 0) {
            p_.inform(kZeroQuantity);
            o_.cancel(f_);
            return;
        }
        db_.command([&] { settle(); });
        p_.acknowledge(tax_ > 0 ? dividend_tax_sentence(tax_) + kSettled : kSettled);
    }

private:
    void settle() {
        std::optional<Tr2Row> order = o_.find_row(v_.wth, v_.qsdm, v_.order_date, v_.code, v_.bs);
        if (!order) stop_with(p_, kOrderNotFound);
        order_ = *order;
        check_second_settlement();
        remove_frozen_funds();
        m_ = look_.lx_bzj_rate(v_.lx);
        z_ = look_.lx_to_zk_rate(v_.lx);
        float moved = v_.quantity;  // the quantity whose cash moves
        if (v_.quantity > 0) {
            open_holding();
        } else if (float left = close_lots(); left > 0) {
            book_surplus(left);
            moved = v_.quantity + left;  // only the matched part brings cash
            charged_share_ = moved / v_.quantity;
        } else {
            close_sell_row();
        }
        if (v_.quantity < 0 && v_.bs == 1) charge_dividend_tax(-moved);
        move_cash(moved);
    }

    void check_second_settlement() {
        tables::Condition c;
        c.sql = "\"CJ_DH\" = ? AND \"QSDM\" = ? AND \"DATE1\" = ?";
        c.values = {tables::Cell(v_.wth), tables::Cell(v_.qsdm), tables::Cell(v_.order_date.iso())};
        if (db_.count(Tr2Row::def(), c) > 0 && p_.ask(kSettledBefore)) throw Stopped(kSettledBefore);
    }

    void remove_frozen_funds() {
        if (std::optional<Tr2Row> frozen = o_.frozen_of(order_)) tables::delete_row(db_, *frozen);
        else if (!p_.ask(kFrozenMissing)) throw Stopped(kFrozenMissing);
    }

    void open_holding() {
        order_.cj_dh = v_.wth;
        order_.wth.clear();
        order_.amt = parse_number(f_.quantity);  // the typed values at full precision
        order_.price1 = parse_number(f_.price);
        order_.lx = v_.lx;
        order_.lxm = v_.lxm;
        order_.bs = v_.bs;
        order_.date1 = v_.trade_date;
        order_.zk_rate = z_;
        tables::save_row(db_, order_);
        if (v_.bs == 1) record_purchase(db_, {v_.qsdm, v_.zjzh, order_.gddm, v_.code}, v_.trade_date, order_.amt);
    }

    // Takes the sold shares from the holder's purchases; for a type taxed by holding period,
    // keeps the tax on their dividend for the cash and records it.
    void charge_dividend_tax(float sold) {
        const Holder holder{v_.qsdm, v_.zjzh, v_.gddm, v_.code};
        const double tax = take_sold_shares(db_, holder, v_.trade_date, sold);
        if (tax <= 0 || !reference::dividend_tax_by_holding(db_, v_.lx)) return;
        tax_ = tax;
        record_tax(db_, {v_.trade_date, holder, v_.wth, sold, tax, f_.charged ? kFromImport : kFromSettlement});
    }

    // Closes a lot (or the part of one that a split closes): the closing price, date and
    // mark, its realised values, and its gain towards the cash movement.
    void close_row(Tr2Row& r) {
        r.price2 = v_.price;
        r.date2 = v_.trade_date;
        r.cj_dh = v_.wth;
        r.wth = mark();
        value_position(r, look_, v_.price);
        const double taken = static_cast<float>(r.amt);
        realised_ += (r.bs - static_cast<double>(m_)) * taken * (static_cast<double>(v_.price) - r.price1);
        tables::save_row(db_, r);
    }

    std::string mark() const { return "P" + DateTime{v_.trade_date}.yyyymmddhh(); }

    // Closes open lots for the sold quantity; gives what could not be closed. Quantities
    // are compared as the 32-bit values the order works in.
    float close_lots() {
        tables::Condition c;
        c.sql = "\"WTH\" = '' AND \"QSDM\" = ? AND \"GDDM\" = ? AND \"CODE\" = ? AND \"BS\" = ?";
        c.values = {tables::Cell(v_.qsdm), tables::Cell(v_.gddm), tables::Cell(v_.code),
                    tables::Cell(std::int64_t{v_.bs})};
        std::vector<Tr2Row> lots = tables::load_rows<Tr2Row>(db_, "No_PC", c);
        float left = -v_.quantity;
        for (Tr2Row& lot : lots)
            if (static_cast<float>(lot.amt) == left) {
                close_row(lot);
                return 0;
            }
        for (Tr2Row& lot : lots) {
            const float d = left - static_cast<float>(lot.amt);
            if (d >= 0) {
                close_row(lot);
                left = d;
                if (d == 0) return 0;
                continue;
            }
            split(lot, left, d);
            return 0;
        }
        return left;
    }

    // The lot holds more than is left to close: its closed part keeps the row, and the
    // rest stays open as a new row with all the lot's own fields.
    void split(Tr2Row& lot, float closing, float d) {
        Tr2Row rest = lot;
        lot.amt = closing;
        close_row(lot);
        rest.row_id = 0;
        rest.amt = -d;
        rest.price2 = v_.price, rest.date2 = v_.trade_date;
        value_position(rest, look_, v_.price);
        tables::save_row(db_, rest);
    }

    // A sell larger than the holdings: the rest stays as a pending "0???" order with its own
    // frozen funds (the value of the rest, margin applied).
    void book_surplus(float left) {
        p_.inform(v_.qsdm + " " + v_.gddm + " " + v_.code + "多空参数为" + std::to_string(v_.bs) +
                  "的持仓数量不足, 卖出多余记录将被移入平仓文件(" +
                  "在手工处理窗口选<看平仓文件>可见并修改)。此记录将带有0???.");
        order_.gddm = v_.gddm;
        order_.amt = -left;
        order_.wth = kOversold;
        tables::save_row(db_, order_);
        Tr2Row frozen = o_.frozen_row(v_, kOversold, order_.date1, -left);
        tables::save_row(db_, frozen);
    }

    void close_sell_row() {
        const float c = look_.lx_to_sxf_rate(v_.lx);
        const float s = look_.lx_to_yhs_rate(v_.lx);
        order_.cj_dh = v_.wth;
        order_.amt = v_.quantity;
        order_.price1 = order_.price2 = v_.price;
        order_.cost1 = order_.cost2 = v_.value;
        order_.sxf = f_.charged ? f_.charged->commission : c * v_.value;
        order_.yhs = f_.charged ? f_.charged->stamp_tax : s * v_.value;
        order_.wth = mark();
        tables::save_row(db_, order_);
    }

    // Moves the account's cash row by the margin share of the value and the fees of
    // quantity q, and by the gains of the lots closed, less a sale's dividend tax.
    void move_cash(float q) {
        const double spent = f_.charged ? 0 : rated_spending(q);
        if (std::optional<Tr2Row> row = cash_row(db_, v_.qsdm, v_.zjzh)) {
            row->amt = f_.charged ? row->amt + charged_cash(q) - tax_ : row->amt - spent + realised_ - tax_;
            tables::save_row(db_, *row);
            return;
        }
        Tr2Row row = new_cash_row(v_.qsdm, v_.qs, v_.zjzh, v_.birate,
                                  (f_.charged ? charged_cash(q) : -spent + realised_) - tax_);
        tables::save_row(db_, row);
        p_.inform(kCashRowAdded);
    }

    // What quantity q costs at the type's rates: its margin share of the value and the fees.
    double rated_spending(float q) const {
        const float c = look_.lx_to_sxf_rate(v_.lx);
        const float s = look_.lx_to_yhs_rate(v_.lx);
        const float p = v_.price;
        const float fees = std::fabs(q) * p * (c + s);
        return static_cast<double>(m_) * (static_cast<double>(q * p) + fees);
    }

    // The cash of a trade from a broker's record, to the cent: the amount the record moved (a
    // sale larger than the holdings brings only its matched share now, the rest comes with its
    // pending order), else the margin share of quantity q's value and the charged fees in full.
    double charged_cash(float q) const {
        const OrderFields::Charged& c = *f_.charged;
        if (c.cash) return to_decimals(*c.cash * charged_share_, 2);
        const double value = static_cast<double>(q) * v_.price;
        return to_decimals(-static_cast<double>(m_) * value - c.commission - c.stamp_tax + realised_, 2);
    }

    Orders& o_;
    tables::Database& db_;
    reference::Lookups& look_;
    Prompter& p_;
    const OrderFields& f_;
    OrderValues v_;
    Tr2Row order_;
    float m_ = 1, z_ = 1;
    double realised_ = 0;       // the closed lots' gains beyond the margin share of their value
    double charged_share_ = 1;  // the share of a broker's charged cash this settlement moves
    double tax_ = 0;            // the dividend tax the sale is charged
};

}  // namespace

void Orders::confirm(const OrderFields& f) { Settlement(*this, f).run(); }

}  // namespace durafin::ledger
