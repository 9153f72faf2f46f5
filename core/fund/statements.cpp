/*
 * Builds the text of an investor's statement and of a voucher for one ledger row, along with
 * lookups of investor names and the choice of current investment type. statement_lines stacks a
 * header, then a summary, then the returns line, optionally every detail record, and a signature
 * line. The header carries the address-book contact line. The summary is either the investor's
 * per-type figures or the manager's derived holdings. voucher reads one row; an unsettled
 * withdrawal is sent to settlement instead of being printed. Otherwise the voucher prints the row
 * with its unit balance, the investments a withdrawal offsets, and the meaning of the row's type.
 */
#include "core/fund/statements.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/fund/address_book.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/fund_reports.h"
#include "core/fund/investment_types.h"
#include "core/fund/investor_returns.h"
#include "core/fund/withdrawals.h"
#include "core/tables/catalogue.h"
#include "core/tables/rows.h"

namespace durafin::fund {

namespace {

using tables::QueryResult;

constexpr const char* kUnsettledTitle = "投资记录(仅含未撤资记录)：";
constexpr const char* kAllTitle = "投资记录(包括撤资记录,No.是撤资序号;*表示最近的提成处理记录－－成对出现)：";

// An empty cell prints blank rather than as 0.000.
std::string decimals(const QueryResult& q, size_t i, const char* column, int k) {
    return q.text(i, column).empty() ? "" : fixed(q.number(i, column), k);
}

// The title, the investor's line and, when the address book has the code, the line of
// telephones, postcode and address.
std::vector<std::string> header(tables::Database& db, const std::string& title, const std::string& code,
                                const std::string& name, const DateTime& at) {
    std::vector<std::string> out{
        report_centre(title, 67),
        report_centre("代码:" + code + " 投资人:" + name + " 打印时间:" + report_stamp(at), 90)};
    // Codes are compared trimmed, and only the first matching entry is used.
    for (const tables::Record& e : AddressBook(db).entries())
        if (trim(e.text("PYCODE")) == trim(code)) {
            out.push_back(report_centre(" 电话:" + trim(e.text("TEL")) + " BB机,传真,email:" + trim(e.text("TEL2")) +
                                            " 邮码:" + trim(e.text("PC")) + " 地址:" + trim(e.text("ADDR")),
                                        90));
            break;
        }
    return out;
}

// The final price of the investor's latest open row of the type (the price every open row
// is valued at), else of the latest row of the type; blank when there is none.
std::string latest_final_price(const QueryResult& detail, const std::string& xabc) {
    std::string open, any;
    // The last match in the walk wins, so "latest" rests on the detail query's order by date and
    // serial. A row counts as open when czxh is 0.
    for (size_t i = 0; i < detail.rows.size(); ++i) {
        if (detail.text(i, "xabc") != xabc) continue;
        any = decimals(detail, i, "l_price", 3);
        if (detail.number(i, "czxh") == 0) open = any;
    }
    return open.empty() ? any : open;
}

void investor_summary_lines(std::vector<std::string>& out, tables::Database& db, const std::string& pycode, Display d,
                            const QueryResult& detail) {
    out.push_back(summary_heading());
    const QueryResult s = investor_summary(db, d, pycode);
    // Under Unsettled the input comes from the summary itself. The other displays take it from the
    // totals, which cover every row regardless of czxh.
    const QueryResult totals = d == Display::Unsettled ? QueryResult{} : investor_totals(db, pycode);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        if (trim(s.text(i, "pycode")) != trim(pycode)) continue;
        const std::string final_price = latest_final_price(detail, s.text(i, "xabc"));
        const double input = d == Display::Unsettled ? s.number(i, "input")
                                                     : total_input(totals, s.text(i, "pycode"), s.text(i, "xabc"));
        const double unit = s.number(i, "unit");
        // Inputs under 1 yuan in size show as 0, and units under 0.001 show as 0, which hides
        // rounding leftovers.
        out.push_back(report_right(s.text(i, "pycode"), 5) + report_right(s.text(i, "name"), 8) +
                      report_right(s.text(i, "xabc"), 2) + report_money_cell(std::fabs(input) < 1 ? 0 : input) +
                      report_right(fixed(std::fabs(unit) < 0.001 ? 0 : unit, 1), 10) +
                      report_right(decimals(s, i, "a_price", 3), 8) + report_right(final_price, 8) +
                      report_right(decimals(s, i, "zzl", 2), 9) + report_money_cell(s.number(i, "asset")) +
                      report_money_cell(s.number(i, "dmoney")));
    }
}

void manager_summary_lines(std::vector<std::string>& out, tables::Database& db) {
    out.push_back(report_right("代码", 5) + report_right("  姓名 类型", 10) + report_right("投资金额", kMoneyColumn) +
                  report_right("投资股数", 10) + report_right("现在拥有股数", 13) +
                  report_right("现在可取金额", kMoneyColumn) + report_right("到期提成后可取", kMoneyColumn) +
                  report_right("到期提成合计", kMoneyColumn));
    out.push_back("                 (负数是因为提成)");
    const QueryResult s = investor_summary(db, Display::Unsettled);
    std::string name, xabc;
    double input = 0, unit = 0, others_dmoney = 0, others_unit = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        if (trim(s.text(i, "pycode")) == kManagerCode) {
            // The manager's name and type come from its first summary row. Input and units are
            // summed over all of its rows.
            if (name.empty()) name = s.text(i, "name"), xabc = s.text(i, "xabc");
            input += s.number(i, "input"), unit += s.number(i, "unit");
        } else {
            others_dmoney += s.number(i, "dmoney"), others_unit += s.number(i, "unit");
        }
    }
    const auto [f, p] = last_fund_and_price(db);
    // The manager owns the fund's total units at the last price, less the other holders' open
    // units. With f = 1,000,000, p = 2 and others holding 450,000, the manager owns 500,000 −
    // 450,000 = 50,000 units. A zero price, as from an empty ledger, gives 0 instead of a
    // division.
    const double owned = p == 0 ? 0 : f / p - others_unit;
    // f − others_dmoney is what remains after the others take what they may withdraw. Less the
    // manager's input, it is the total commission.
    out.push_back(report_right(kManagerCode, 5) + report_right(name, 8) + report_right(xabc, 2) +
                  report_money_cell(input) + report_right(whole(unit), 10) + report_right(whole(owned), 13) +
                  report_money_cell(p * owned) + report_money_cell(f - others_dmoney) +
                  report_money_cell(f - others_dmoney - input));
}

// "*" when another row of the same date holds the opposite money (within 1): the withdrawal
// and the deposit a commission books together.
bool paired(const QueryResult& q, size_t i) {
    // Both amounts are rounded to whole yuan, and their sum must be within 1. For example, −5000.4
    // and 5000.3 give −5000 + 5000 = 0, so both are marked. Every row is compared with every
    // other.
    const std::int64_t a = round_half_even(q.number(i, "input"));
    for (size_t j = 0; j < q.rows.size(); ++j)
        if (j != i && q.text(j, "dt") == q.text(i, "dt") && std::llabs(a + round_half_even(q.number(j, "input"))) <= 1)
            return true;
    return false;
}

std::string units_text(double unit) {
    const std::string text = general_format(unit);
    // General format longer than 7 characters switches to whole().
    return text.size() > 7 ? whole(unit) : text;
}

void record_lines(std::vector<std::string>& out, const QueryResult& q, Display d) {
    out.push_back(d == Display::Unsettled ? kUnsettledTitle : kAllTitle);
    for (size_t i = 0; i < q.rows.size(); ++i) {
        std::string line = report_right(Date::parse(q.text(i, "dt")).yymmdd(), 7) + report_right(q.text(i, "name"), 7) +
                           report_right(q.text(i, "xabc"), 2) + report_money_cell(q.number(i, "input")) +
                           (paired(q, i) ? "*" : " ");
        // The serial column appears only in displays that include settled rows.
        if (d != Display::Unsettled) line += report_right(q.text(i, "czxh"), 3);
        line += report_right(units_text(q.number(i, "unit")), 9) + report_right(decimals(q, i, "price", 3), 8) +
                report_right(decimals(q, i, "l_price", 3), 8) + report_right(decimals(q, i, "zzl", 1), 7) +
                report_money_cell(q.number(i, "asset")) + report_money_cell(q.number(i, "dmoney")) + " " +
                trim(q.text(i, "note"));
        out.push_back(line);
    }
}

std::string num(double x) { return general_format(x); }

// Units to 2 decimals, or whole when that would fill the column.
std::string units_cell(double unit, int width) {
    const std::string text = fixed(unit, 2);
    // At width 10, "1234567.89" is 10 characters, not fewer, so the whole number is shown.
    return report_right(static_cast<int>(text.size()) < width ? text : whole(unit), width);
}

// A fee column of the offsets: up to "9,999,999.99" with a blank before it.
constexpr int kFeeColumn = 13;
std::string fee_cell(double x) { return report_right(show_money(x), kFeeColumn); }

// The offsetting investments of a settled withdrawal: what each was worth and what the
// manager kept of it.
std::vector<std::string> offset_lines(const tables::Fund2Row& w, const QueryResult& detail, const TypeTable& types) {
    std::vector<std::string> out{
        "投资记录冲销如下(撤资序号相同,股数正负相等):",
        report_right("日期", 11) + report_right("投资数", kMoneyColumn) + report_right("类型", 5) +
            report_right("基金股数", 10) + report_right("投资价", 8) + report_right("撤资价", 8) +
            report_right("市值", kMoneyColumn) + report_right("佣金", kFeeColumn) + report_right("手续费", kFeeColumn) +
            report_right("提成", kFeeColumn) + report_right("可取资金", kMoneyColumn)};
    for (size_t i = 0; i < detail.rows.size(); ++i) {
        // Keeps only positive inputs with the withdrawal's serial. These are the investments it
        // settled; the negative withdrawal row itself is left out.
        if (detail.number(i, "czxh") != w.czxh || detail.number(i, "input") <= 0) continue;
        const InvestmentType* t = types.find(detail.text(i, "xabc"));
        const double unit = detail.number(i, "unit"), price = detail.number(i, "price");
        const double l_price = detail.number(i, "l_price"), dmoney = detail.number(i, "dmoney");
        const Date dt = Date::parse(detail.text(i, "dt"));
        // Days held up to the withdrawal, as the valuation counts them.
        const int days = std::max(0, w.dt.serial() - dt.serial());
        // The average of the buy and final prices, times the units, times e2 percent a year,
        // pro-rated by days/365 and rounded to the yuan. With prices 1 and 1.2, 10,000 units, e2 =
        // 2 and 365 days, this gives 1.1 × 10,000 × 0.02 = 220.
        const double fixed_fee =
            t && t->c1
                ? static_cast<double>(round_half_even((price + l_price) * 0.5 * unit * t->e2 * days * 0.01 / 365))
                : 0;
        // Market value times e12 percent, to one decimal. A value of 12,000 at e12 = 0.5 gives
        // 60.0.
        const double out_fee = t && t->c9 ? to_decimals(unit * l_price * t->e12 * 0.01, 1) : 0;
        const double value = static_cast<double>(round_half_even(detail.number(i, "asset")));
        out.push_back(report_right(dt.iso(), 11) + report_money_cell(detail.number(i, "input")) +
                      report_right(detail.text(i, "xabc"), 5) + units_cell(unit, 10) +
                      report_right(fixed(price, 3), 8) + report_right(fixed(l_price, 3), 8) + report_money_cell(value) +
                      fee_cell(fixed_fee) + fee_cell(out_fee) +
                      fee_cell(std::max(value - fixed_fee - out_fee - dmoney, 0.0)) + report_money_cell(dmoney));
    }
    return out;
}

}  // namespace

std::string investor_name(tables::Database& db, const std::string& pycode) {
    const QueryResult r = tables::run_query(
        db, "select NAME from \"fund2.DB\" where PYCODE = :code order by rowid limit 1", {{"code", trim(pycode)}});
    return r.rows.empty() ? "" : trim(r.text(0, "NAME"));
}

bool known_investor(tables::Database& db, const std::string& pycode) {
    return !tables::run_query(db, "select 1 from \"fund2.DB\" where PYCODE = :code limit 1", {{"code", trim(pycode)}})
                .rows.empty();
}

void require_investor(tables::Database& db, const std::string& pycode) {
    if (!known_investor(db, pycode)) throw std::invalid_argument("基金文件中没有投资人" + pycode);
}

std::string mark_fund_name(tables::Database& db, const std::string& code) {
    std::string name;
    db.command([&] {
        bool found = false;
        for (InvestmentType t : investment_types(db)) {
            // Every type's now flag is set to whether it is the chosen one; only flags that change
            // are written. Codes are compared through type_key.
            const bool chosen = type_key(t.xabc) == type_key(code);
            found = found || chosen;
            if (t.now == chosen) continue;
            t.now = chosen;
            db.update(t.to_record());
        }
        if (!found) throw std::invalid_argument("没有投资类型" + code);
        // The fund name is read inside the same command, after the flag updates.
        name = fund_name(db);
    });
    return name;
}

std::vector<std::string> statement_lines(tables::Database& db, const std::string& pycode, Display d,
                                         const StatementSettings& s, const DateTime& at) {
    const bool manager = trim(pycode) == kManagerCode;
    // The manager's statement always uses the open rows only.
    if (manager) d = Display::Unsettled;
    const QueryResult detail = investor_detail(db, d, pycode);
    std::vector<std::string> out = header(db, fund_name(db) + s.title, pycode, investor_name(db, pycode), at);
    out.push_back("投资总结：");
    out.push_back(report_rule());
    if (manager) manager_summary_lines(out, db);
    else investor_summary_lines(out, db, pycode, d, detail);
    // The returns line is always added, even when it is empty.
    out.push_back(returns_line(db, pycode));
    if (s.all_records) record_lines(out, detail, d);
    out.push_back("管理人签名:" + at.date.iso());
    // The brief text comes after the signature line.
    if (s.brief) out.insert(out.end(), s.brief->begin(), s.brief->end());
    return out;
}

std::vector<std::string> type_meaning(const InvestmentType& t) {
    std::vector<std::string> out{"投资类型代码" + trim(t.xabc) + "的含义是:"};
    out.push_back(t.c5 ? "管理人保证年收益" + num(t.e9) + "%,不足部分赔偿" + num(t.e10) + "%;" : "投资人风险自担;");
    if (t.c2) out.push_back("按赢利提成,年超过" + num(t.e3) + "%的部分提成" + num(t.e4) + "%;");
    if (t.c3) out.push_back("           年超过" + num(t.e5) + "%的部分增提" + num(t.e6) + "%;");
    if (t.c4) out.push_back("           年超过" + num(t.e7) + "%的部分提成" + num(t.e8) + "%;");
    if (t.c2) out.push_back("赢利指基金价格的升值部分，管理人的佣金和手续费包含在提成中;");
    if (t.c8) out.push_back("时间不足一年时，唯后两个底限不按比例减小,(否则四个底限皆按投资时间长短减小或放大).");
    if (t.c1)
        out.push_back("有固定佣金，每天提基金价值的" + num(t.e1) + "%,相当于年" + num(t.e2) + "%." +
                      "(在撤资时扣除,基金价值用期初和期末的平均值)");
    if (t.c9) out.push_back("资金进出手续费(仅撤资时扣除)是基金价值的" + num(t.e12) + "%.");
    if (t.c6) out.push_back("投资期限：不少于" + num(t.e11) + "天.");
    if (type_key(t.xabc) == kDefaultType) out.push_back("义务代投资");
    return out;
}

Voucher voucher(tables::Database& db, Prompter& prompter, std::int64_t row_id, Display d, const DateTime& at) {
    const std::optional<tables::Record> found = db.read(tables::Fund2Row::def(), row_id);
    if (!found) throw std::invalid_argument("基金文件中没有行" + std::to_string(row_id));
    const tables::Fund2Row w = tables::Fund2Row::from_record(*found);
    const bool withdrawal = w.input < 0;
    // An unsettled withdrawal has no serial yet. Settlement runs in its place, and a first member
    // of true tells the caller that no voucher lines follow.
    if (withdrawal && w.czxh == 0) {
        prompter.inform(kUnsettledFirst);
        settle_withdrawals(db, prompter);
        return {true, {}};
    }
    std::vector<std::string> out = header(db, withdrawal ? "撤资凭证" : "投资凭证", trim(w.pycode), trim(w.name), at);
    double balance = 0;
    // The balance is the units of the summary row for the same code and type; if several rows
    // match, the last one wins.
    const QueryResult s = investor_summary(db, d);
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (trim(s.text(i, "pycode")) == trim(w.pycode) && type_key(s.text(i, "xabc")) == type_key(w.xabc))
            balance = s.number(i, "unit");
    out.push_back(report_right("日期", 11) + report_right(withdrawal ? "撤资数" : "投资数", kMoneyColumn) +
                  report_right("类型", 5) + report_right("基金价格", 9) + report_right("撤资序号", 9) +
                  report_right("基金股数", 10) + report_right("结存股数", 10) + "  注释");
    out.push_back(report_right(w.dt.iso(), 11) + report_money_cell(w.input) + report_right(w.xabc, 5) +
                  report_right(fixed(w.price, 3), 9) + report_right(std::to_string(w.czxh), 9) +
                  units_cell(w.unit, 10) + units_cell(balance, 10) + " " + trim(w.note));
    const TypeTable types(db);
    if (withdrawal) {
        // The detail is read again for the row's own trimmed code, so the offsets come from that
        // investor's rows.
        const std::vector<std::string> offsets = offset_lines(w, investor_detail(db, d, trim(w.pycode)), types);
        out.insert(out.end(), offsets.begin(), offsets.end());
    }
    // The type's meaning is added only when the type table knows the row's code.
    if (const InvestmentType* t = types.find(w.xabc)) {
        const std::vector<std::string> meaning = type_meaning(*t);
        out.insert(out.end(), meaning.begin(), meaning.end());
    }
    out.push_back("管理人签名:" + std::string(30, ' ') + "投资人签名:");
    return {false, out};
}

}  // namespace durafin::fund
