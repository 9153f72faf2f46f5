#include "core/broker/booking.h"

#include <algorithm>
#include <numeric>

#include "core/broker/balance_checks.h"
#include "core/common/numbers.h"
#include "core/ledger/dividend_tax.h"
#include "core/ledger/order_form.h"
#include "core/ledger/orders.h"
#include "core/tables/holdings_codes.h"

namespace durafin::broker {

using tables::Tr2Row;

namespace {

// Ends a dry run's command so that everything it wrote is rolled back.
struct DryRunEnd {};

std::string line_text(int line) { return "第" + std::to_string(line) + "行: "; }

// Takes the order and settlement path's messages for the row being booked: its notes
// become the row's note, its acknowledgements are dropped, and its questions are answered
// as a booking from the broker's own record must: a second fill of the same order is settled
// too, an order whose frozen funds are missing is settled all the same (the record's cash is
// what moves), and any other question refuses the import.
class BookingPrompter : public Prompter {
public:
    int line = 0;
    std::string notes;

    void inform(const std::string& text) override { notes += (notes.empty() ? "" : "; ") + text; }
    // The settlement's acknowledgement is dropped but for the dividend tax a sale was charged.
    void acknowledge(const std::string& text) override {
        if (text.rfind(ledger::kDividendTaxSentenceStart, 0) == 0) inform(text.substr(0, text.find("。")));
    }
    bool ask(const std::string& text) override {
        if (text == ledger::kSettledBefore) return false;
        if (text == ledger::kFrozenMissing) return inform("缺少冻结资金记录"), true;
        throw ImportRefused(line_text(line) + text);
    }
};

bool is_trade(ActionKind k) { return k == ActionKind::Buy || k == ActionKind::Sell; }
bool is_cash(ActionKind k) {
    return k == ActionKind::CashIn || k == ActionKind::CashOut || k == ActionKind::Interest ||
           k == ActionKind::Dividend || k == ActionKind::DividendTax;
}

bool has_fees(const Fees& f) { return f.commission || f.stamp_tax || f.transfer_fee || f.other || f.total; }

// The fees the broker charged, as the settlement books them: the stamp duty on its own, every
// other fee with the commission (the file's total less the stamp duty when it gives no parts).
ledger::OrderFields::Charged charged_fees(const TradeRow& row) {
    const Fees& f = row.fees;
    ledger::OrderFields::Charged c;
    c.stamp_tax = f.stamp_tax.value_or(0);
    if (f.commission || f.transfer_fee || f.other)
        c.commission = f.commission.value_or(0) + f.transfer_fee.value_or(0) + f.other.value_or(0);
    else c.commission = f.total.value_or(0) - c.stamp_tax;
    c.commission = to_decimals(c.commission, 2);
    return c;
}

class Booking {
public:
    Booking(tables::Database& db, reference::Lookups& lookups, reference::StockList& stocks, Clock& clock,
            const ImportOptions& o, bool signed_file)
        : db_(db),
          lookups_(lookups),
          stocks_(stocks),
          clock_(clock),
          o_(o),
          key_{o.qsdm, o.zjzh},
          signed_(signed_file),
          orders_(db, lookups, stocks, prompter_, clock) {}

    ImportedRow book(const TradeRow& row) {
        prompter_.line = row.line;
        prompter_.notes.clear();
        ImportedRow out{row.line, Outcome::Unknown, row.action, row.code,
                        "",       row.quantity,     row.price,  signed_net_cash(row, signed_),
                        ""};
        try {
            out.outcome = book_row(row, out);
        } catch (const Stopped& e) {
            throw ImportRefused(line_text(row.line) + e.what());
        } catch (const std::invalid_argument& e) {
            throw ImportRefused(line_text(row.line) + e.what());
        }
        out.note = prompter_.notes;
        return out;
    }

    // A trade of a futures statement: opening buys and sells enter a long or a short
    // position, closing ones close it; the statement's fee is charged in full.
    ImportedRow book_futures(const StatementTrade& t, const Date& day, const std::string& gddm) {
        TradeRow row;  // the trade as the record of booked rows keeps it
        row.line = t.line, row.date = t.date.empty() ? day : t.date, row.code = t.contract;
        row.kind = t.buy ? ActionKind::Buy : ActionKind::Sell;
        row.action = std::string(t.open ? "开仓" : "平仓") + (t.buy ? "买" : "卖");
        row.quantity = t.lots, row.price = t.price, row.net_cash = -t.fee, row.trade_id = t.trade_id;
        prompter_.line = t.line;
        prompter_.notes.clear();
        ImportedRow out{t.line, Outcome::Skipped, row.action, row.code, "", t.lots, t.price, -t.fee, ""};
        try {
            if (!booked_before(db_, key_, row)) {
                ledger::OrderFields f;
                f.qsdm = o_.qsdm, f.zjzh = o_.zjzh, f.gddm = gddm, f.code = t.contract;
                f.lx = type_of(t.line, t.contract), f.bs = t.buy == t.open ? 1 : -1;
                f.trade_date = row.date.iso();
                f.price = general_format(t.price);
                f.charged = ledger::OrderFields::Charged{t.fee, 0, std::nullopt};
                out.outcome = settle(f, t.open, t.lots, "", out.wth);
                record_booked(db_, key_, row, out.wth, now_text());
            }
        } catch (const Stopped& e) {
            throw ImportRefused(line_text(t.line) + e.what());
        } catch (const std::invalid_argument& e) {
            throw ImportRefused(line_text(t.line) + e.what());
        }
        out.note = prompter_.notes;
        return out;
    }

private:
    Outcome book_row(const TradeRow& row, ImportedRow& out) {
        if (row.kind == ActionKind::Unknown) return Outcome::Unknown;
        const bool moves_shares = row.quantity && *row.quantity != 0;
        if (is_trade(row.kind) && !moves_shares) {
            if (!out.cash || *out.cash == 0) return Outcome::NoMoney;
            prompter_.inform("数量为0, 只记现金");
        } else if (!is_trade(row.kind) && !is_cash(row.kind) && row.kind != ActionKind::BonusShares) {
            return Outcome::NoMoney;
        }
        if (booked_before(db_, key_, row)) return Outcome::Skipped;
        Outcome outcome = Outcome::Cash;
        if (row.kind == ActionKind::BonusShares) outcome = add_bonus_lot(row);
        else if (is_trade(row.kind) && moves_shares) outcome = trade(row, out.wth);
        else move_cash(row, out);
        record_booked(db_, key_, row, out.wth, now_text());
        return outcome;
    }

    std::string now_text() {
        const DateTime t = clock_.now();
        char buf[16];
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
        return t.date.iso() + buf;
    }

    std::string shareholder(const TradeRow& row) const {
        const std::string g = row.shareholder_code.empty() ? o_.gddm : row.shareholder_code;
        if (g.empty()) throw ImportRefused(line_text(row.line) + "文件没有股东代码, 请指定股东代码");
        return g;
    }

    // The code's type by the code-to-type table, else the type the book's rows of the code
    // carry (a futures contract is rarely in the table).
    std::string type_of(int line, const std::string& code) {
        const std::string lx = lookups_.code_to_lx(code);
        if (lx != "???") return lx;
        SQLite::Statement& st = db_.statement("SELECT \"LX\" FROM " + tables::sql_name(Tr2Row::def().name) +
                                              " WHERE \"CODE\" = ? AND \"LX\" <> '' ORDER BY rowid DESC LIMIT 1");
        st.bind(1, code);
        std::string found = st.executeStep() ? st.getColumn(0).getString() : "";
        st.reset();
        if (found.empty())
            throw ImportRefused(line_text(line) + "证券代码" + code + "不属于任何类型, 请先在代码类型表中设置");
        return found;
    }

    Outcome trade(const TradeRow& row, std::string& wth) {
        const bool buying = row.kind == ActionKind::Buy;
        const double quantity = std::fabs(*row.quantity);
        if (!row.price) throw ImportRefused(line_text(row.line) + "没有成交价格");
        ledger::OrderFields f;
        f.qsdm = o_.qsdm, f.zjzh = o_.zjzh, f.gddm = shareholder(row);
        f.code = row.code, f.lx = type_of(row.line, row.code), f.bs = 1;
        f.trade_date = row.date.iso();
        f.price = general_format(*row.price);
        if (has_fees(row.fees)) f.charged = charged(row, buying, quantity);
        return settle(f, buying, quantity, row.contract_id, wth);
    }

    // Confirms the book's pending order of the trade, or enters one (numbered by the record's
    // contract number where it fits) and confirms it. `buying` enters a buy (opening a long
    // position or, with bs -1, a short one), else a sell.
    Outcome settle(ledger::OrderFields& f, bool buying, double quantity, const std::string& contract_id,
                   std::string& wth) {
        Outcome outcome = Outcome::Confirmed;
        if (std::optional<Tr2Row> pending = pending_order(f, buying ? quantity : -quantity, contract_id)) {
            f.wth = pending->wth;
            f.order_date = pending->date1;
        } else {
            f.quantity = general_format(quantity);
            f.wth = fits_order_number(contract_id) ? contract_id : "";
            f.wth = buying ? orders_.buy(f) : orders_.sell(f);
            f.order_date = Date::parse(f.trade_date);
            outcome = Outcome::Booked;
        }
        f.quantity = general_format(buying ? quantity : -quantity);
        orders_.confirm(f);
        wth = f.wth;
        return outcome;
    }

    static bool fits_order_number(const std::string& id) {
        return !id.empty() && id.size() <= static_cast<size_t>(Tr2Row::def().field("WTH").width);
    }

    ledger::OrderFields::Charged charged(const TradeRow& row, bool buying, double quantity) const {
        ledger::OrderFields::Charged c = charged_fees(row);
        if (std::optional<double> cash = signed_net_cash(row, signed_)) {
            c.cash = *cash;
        } else {
            const double gross = row.gross ? std::fabs(*row.gross) : quantity * *row.price;
            const double fees = c.commission + c.stamp_tax;
            c.cash = to_decimals(buying ? -(gross + fees) : gross - fees, 2);
        }
        return c;
    }

    // The book's pending order of a trade: same broker, account, shareholder code, code, side
    // and quantity, and the same order number where the record gives a contract number; the
    // oldest first.
    std::optional<Tr2Row> pending_order(const ledger::OrderFields& f, double amount, const std::string& contract_id) {
        // Found without the holdings order (the oldest is picked here), so that the lookup goes
        // through the index by shareholder code and code rather than every row of the broker.
        const tables::TableDef& t = Tr2Row::def();
        std::string sql = "SELECT rowid FROM " + tables::sql_name(t.name) + " WHERE (" + t.order("No_PC").where +
                          ") AND \"WTH\" <> '' AND \"CJ_DH\" = '' AND \"GDDM\" = ? AND \"CODE\" = ? AND \"BS\" = ? "
                          "AND \"QSDM\" = ? AND \"ZJZH\" = ? AND \"AMT\" = ?";
        if (!contract_id.empty()) sql += " AND \"WTH\" = ?";
        SQLite::Statement& st = db_.statement(sql);
        st.bind(1, f.gddm);
        st.bind(2, f.code);
        st.bind(3, f.bs);
        st.bind(4, f.qsdm);
        st.bind(5, f.zjzh);
        st.bind(6, amount);
        if (!contract_id.empty()) st.bind(7, contract_id);
        std::vector<std::int64_t> ids;
        while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
        st.reset();
        std::optional<Tr2Row> oldest;
        for (std::int64_t id : ids) {
            Tr2Row r = Tr2Row::from_record(*db_.read(t, id));
            if (!oldest || r.date1 < oldest->date1 || (r.date1 == oldest->date1 && r.row_id < oldest->row_id))
                oldest = std::move(r);
        }
        return oldest;
    }

    // Cash in or out, interest, a dividend or its tax: the fund account's cash row moves by
    // the amount (a dividend tax a sale already charged moves it by no more than the broker's
    // figure).
    void move_cash(const TradeRow& row, ImportedRow& out) {
        if (!out.cash) {
            if (!row.gross) throw ImportRefused(line_text(row.line) + "没有发生金额");
            const bool out_going = row.kind == ActionKind::CashOut || row.kind == ActionKind::DividendTax;
            out.cash = out_going ? -std::fabs(*row.gross) : std::fabs(*row.gross);
        }
        const double moved = row.kind == ActionKind::DividendTax ? dividend_tax_cash(row, *out.cash) : *out.cash;
        if (moved == 0 && *out.cash != 0) return;
        if (std::optional<Tr2Row> cash = ledger::cash_row(db_, o_.qsdm, o_.zjzh)) {
            cash->amt = to_decimals(cash->amt + moved, 2);
            tables::save_row(db_, *cash);
            return;
        }
        Tr2Row cash = ledger::new_cash_row(o_.qsdm, lookups_.qsdm_to_qs(o_.qsdm), o_.zjzh,
                                           lookups_.zjzh_to_birate(o_.qsdm, o_.zjzh), moved);
        tables::save_row(db_, cash);
        prompter_.inform("新建了资金帐户的现金记录");
    }

    // A broker's dividend tax row (`cash` its signed amount): matched to the tax a sale of the
    // code already charged, the cash moves only by how much the broker's figure differs from
    // ours (the broker's is what the account really paid, so the charged tax becomes it);
    // unmatched, the cash moves by the whole amount and the tax is recorded as the broker's.
    double dividend_tax_cash(const TradeRow& row, double cash) {
        const double tax = -cash;
        if (std::optional<ledger::ChargedTax> ours = ledger::match_charged_tax(db_, o_.zjzh, row.code, row.date, tax)) {
            const double difference = to_decimals(ours->tax - tax, 2);
            if (difference == 0) {
                prompter_.inform("卖出时已按持股期限扣过此红利税, 不再扣款");
                return 0;
            }
            ledger::correct_charged_tax(db_, ours->id, tax);
            prompter_.inform("卖出时按持股期限扣红利税" + general_format(ours->tax) + "元, 按券商数" +
                             general_format(tax) + "元改正");
            return difference;
        }
        const ledger::Holder holder{o_.qsdm, o_.zjzh, row.shareholder_code.empty() ? o_.gddm : row.shareholder_code,
                                    row.code};
        const double shares = row.quantity ? std::fabs(*row.quantity) : 0;
        ledger::mark_tax_matched(db_,
                                 ledger::record_tax(db_, {row.date, holder, "", shares, tax, ledger::kFromImport}));
        return cash;
    }

    // Bonus shares: a new open lot of the code at no cost, valued at the list's price.
    Outcome add_bonus_lot(const TradeRow& row) {
        if (!row.quantity || *row.quantity <= 0) throw ImportRefused(line_text(row.line) + "红股数量无效");
        Tr2Row lot;
        lot.qsdm = o_.qsdm, lot.qs = lookups_.qsdm_to_qs(o_.qsdm), lot.zjzh = o_.zjzh, lot.gddm = shareholder(row);
        lot.code = row.code, lot.name = stocks_.code_to_name(row.code);
        lot.lx = type_of(row.line, row.code), lot.lxm = lookups_.lx_to_lxm(lot.lx);
        lot.amt = *row.quantity;
        lot.price1 = 0;
        const reference::StockList::Entry* listed = stocks_.find(row.code);
        lot.price2 = listed ? listed->price : 0;
        lot.date1 = lot.date2 = row.date;
        lot.bs = 1;
        lot.birate = lookups_.zjzh_to_birate(o_.qsdm, o_.zjzh);
        lot.zk_rate = lookups_.lx_to_zk_rate(lot.lx);
        tables::save_row(db_, lot);
        return Outcome::BonusShares;
    }

    tables::Database& db_;
    reference::Lookups& lookups_;
    reference::StockList& stocks_;
    Clock& clock_;
    const ImportOptions& o_;
    FundAccountKey key_;
    bool signed_;
    BookingPrompter prompter_;
    ledger::Orders orders_;
};

// The rows in the order they are booked: by date, then as the file lists them, so that a
// sale comes after the purchases of earlier days whatever order the file keeps; a day's
// dividend tax rows come after its trades, so that they meet the tax the day's sales charged.
std::vector<const TradeRow*> booking_order(const std::vector<TradeRow>& rows) {
    std::vector<const TradeRow*> order;
    for (const TradeRow& r : rows) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const TradeRow* a, const TradeRow* b) {
        if (a->date != b->date) return a->date < b->date;
        return a->kind != ActionKind::DividendTax && b->kind == ActionKind::DividendTax;
    });
    return order;
}

void count(ImportResult& r, Outcome o) {
    switch (o) {
        case Outcome::Booked: ++r.booked; break;
        case Outcome::Confirmed: ++r.confirmed; break;
        case Outcome::Skipped: ++r.skipped; break;
        case Outcome::Cash: ++r.cash_rows; break;
        case Outcome::BonusShares: ++r.booked; break;
        case Outcome::Unknown: ++r.unknown; break;
        case Outcome::NoMoney: break;
    }
}

}  // namespace

std::string outcome_caption(Outcome outcome) {
    switch (outcome) {
        case Outcome::Booked: return "新成交";
        case Outcome::Confirmed: return "确认委托";
        case Outcome::Skipped: return "已记过";
        case Outcome::Cash: return "资金变动";
        case Outcome::BonusShares: return "红股入账";
        case Outcome::NoMoney: return "无资金变动";
        case Outcome::Unknown: return "未知业务";
    }
    return "";
}

Importer::Importer(tables::Database& db, reference::Lookups& lookups, reference::StockList& stocks,
                   ledger::Holdings& holdings, Clock& clock)
    : db_(db), lookups_(lookups), stocks_(stocks), holdings_(holdings), clock_(clock) {}

ImportResult Importer::run(const TradeFile& file, const ImportOptions& options) {
    return book(options, [&](ImportResult& result) {
        Booking booking(db_, lookups_, stocks_, clock_, options, net_cash_is_signed(file.rows));
        for (const TradeRow* row : booking_order(file.rows)) {
            result.rows.push_back(booking.book(*row));
            count(result, result.rows.back().outcome);
        }
    });
}

ImportResult Importer::run(const Statement& statement, const ImportOptions& options) {
    return book(options, [&](ImportResult& result) {
        const std::string gddm = options.gddm.empty() ? account_shareholder(options) : options.gddm;
        Booking booking(db_, lookups_, stocks_, clock_, options, true);
        for (const StatementTrade& t : statement.trades) {
            result.rows.push_back(booking.book_futures(t, statement.date, gddm));
            count(result, result.rows.back().outcome);
        }
    });
}

// The shareholder code of the fund account's open positions, when it has exactly one.
std::string Importer::account_shareholder(const ImportOptions& o) {
    SQLite::Statement& st = db_.statement("SELECT DISTINCT \"GDDM\" FROM " + tables::sql_name(Tr2Row::def().name) +
                                          " WHERE \"QSDM\" = ? AND \"ZJZH\" = ? AND \"CODE\" <> 'xj' LIMIT 2");
    st.bind(1, o.qsdm);
    st.bind(2, o.zjzh);
    std::vector<std::string> codes;
    while (st.executeStep()) codes.push_back(st.getColumn(0).getString());
    st.reset();
    if (codes.size() != 1) throw std::invalid_argument("结算单没有股东代码, 请指定股东代码");
    return codes.front();
}

ImportResult Importer::book(const ImportOptions& options, const std::function<void(ImportResult&)>& body) {
    if (options.qsdm.empty() || options.zjzh.empty()) throw std::invalid_argument("需要券商代码和资金帐号");
    ImportResult result;
    auto book_all = [&] {
        result = {};
        body(result);
    };
    if (!options.dry_run) {
        ledger::with_recalculation(holdings_, book_all);
        return result;
    }
    try {
        db_.command([&] {
            book_all();
            throw DryRunEnd{};
        });
    } catch (const DryRunEnd&) {
    }
    return result;
}

}  // namespace durafin::broker
