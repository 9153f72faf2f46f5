// Transfers and deposits. Both look up every cash row they move before anything is
// written, so a missing cash row stops the command with nothing changed, and the money
// never falls on another row (a frozen-funds row carries an order number and is never an
// account's cash). Amounts are whole cents; the amount that arrives is converted through
// the two currency ratios to cents, so that no money is made or lost by the rounding of
// the settlement-currency figure, which only the ledger rows and the message carry.
#include "core/fund/transfers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/ledger/holdings.h"
#include "core/tables/holdings_codes.h"
#include "core/tables/local_sql.h"

namespace durafin::fund {

using tables::Fund2Row;
using tables::Tr2Row;

namespace {

inline constexpr const char* kTransferCode = "y";

// An investor's code starts with a letter, or is the manager's code; the market row's code
// and the transfer codes ("$" + account) would move the unit price or pose as a transfer.
bool is_investor_code(const std::string& code) {
    if (code == kManagerCode) return true;
    return !code.empty() && std::isalpha(static_cast<unsigned char>(code[0])) &&
           static_cast<unsigned char>(code[0]) < 0x80;
}

}  // namespace

std::vector<FundAccount> transfer_accounts(tables::Database& db) {
    tables::QueryResult q = tables::run_query(db,
                                              "SELECT distinct wth,qsdm,ZJZH \n"
                                              "FROM \"tr2.DBF\" \n"
                                              "where wth<'P' or wth=''");
    std::set<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < q.rows.size(); ++i) {
        const std::string qsdm = q.text(i, "qsdm"), zjzh = q.text(i, "ZJZH");
        if (q.text(i, "wth") == tables::kTotalMark || tables::is_total_code(qsdm) || zjzh.empty()) continue;
        pairs.emplace(qsdm, zjzh);
    }
    std::vector<FundAccount> out;
    for (const auto& [qsdm, zjzh] : pairs) out.push_back({qsdm, zjzh});
    return out;
}

std::vector<Investor> transfer_investors(tables::Database& db) {
    // Read in the table's order, not by the index by code, so that the investors come in the
    // order their first rows were written.
    tables::QueryResult q = tables::run_query(db,
                                              "select distinct pycode, name\n"
                                              "from fund2.db not indexed\n"
                                              "where pycode<>'***' and not (pycode>'$' and pycode<'$zzzz')");
    std::vector<Investor> out;
    for (size_t i = 0; i < q.rows.size(); ++i) out.push_back({q.text(i, "pycode"), q.text(i, "name")});
    return out;
}

bool known_investment_type(tables::Database& db, const std::string& xabc) {
    const std::string code = trim(xabc);
    const std::vector<InvestmentType> types = investment_types(db);
    return !code.empty() &&
           std::any_of(types.begin(), types.end(), [&](const InvestmentType& t) { return t.xabc == code; });
}

double parse_money(const std::string& text) {
    const double x = parse_number(text);
    const double cents = x * 100;
    if (std::fabs(cents) >= kWholeLimit || std::fabs(cents - std::nearbyint(cents)) > 1e-6 + 1e-9 * std::fabs(cents))
        throw std::invalid_argument("金额只能精确到分: " + text);
    return to_decimals(x, 2);
}

Transfers::Transfers(tables::Database& db, FundLedger& fund, reference::Lookups& lookups, Prompter& prompter,
                     Clock& clock)
    : db_(db), fund_(fund), lookups_(lookups), prompter_(prompter), clock_(clock) {}

Tr2Row Transfers::cash_of(const FundAccount& a) {
    std::optional<Tr2Row> row = ledger::cash_row(db_, a.qsdm, a.zjzh);
    if (!row) stop_with(prompter_, ledger::kNoCashRow);
    return *row;
}

void Transfers::transfer(const FundAccount& from, const FundAccount& to, const std::string& amount) {
    const double x = parse_money(amount);
    if (from.empty()) stop_with(prompter_, kNoSource);
    if (to.empty()) stop_with(prompter_, kNoDestination);
    const std::string source_name = lookups_.qsdm_to_qs(from.qsdm);
    const std::string destination_name = lookups_.qsdm_to_qs(to.qsdm);
    double z = 0;
    std::int64_t y = 0;
    db_.command([&] {
        Tr2Row source = cash_of(from);
        Tr2Row destination = cash_of(to);
        const float r1 = static_cast<float>(source.birate), r2 = static_cast<float>(destination.birate);
        if (r1 == 0) stop_with(prompter_, kZeroRate + from.zjzh);
        if (r2 == 0) stop_with(prompter_, kZeroRate + to.zjzh);
        y = round_half_even(x * r1);
        z = to_decimals(x * r1 / r2, 2);
        source.amt -= x;
        tables::save_row(db_, source);
        if (source.row_id == destination.row_id) destination.amt = source.amt;  // a transfer to itself
        destination.amt += z;
        tables::save_row(db_, destination);
        const Date today = clock_.today();
        auto append = [&](const FundAccount& self, const FundAccount& other, const std::string& name,
                          std::int64_t input, const char* way, float rate) {
            Fund2Row r;
            r.dt = today, r.pycode = "$" + self.zjzh, r.name = name, r.input = static_cast<double>(input);
            r.xabc = kTransferCode, r.zjzh = other.zjzh, r.qsdm = other.qsdm;
            r.note = way + std::to_string(y) + "汇率" + general_format(rate);
            tables::save_row(db_, r);
            fund_.fillnum(r.row_id);
        };
        append(from, to, source_name, y, "转出", r1);
        append(to, from, destination_name, -y, "转入", r2);
    });
    prompter_.inform("资金帐户" + from.zjzh + "转出数额" + general_format(x));
    prompter_.inform("资金帐户" + to.zjzh + "转入数额" + general_format(z));
    prompter_.inform("资金进出文件添加记录成功,按结算货币计算金额是" + std::to_string(y));
}

void Transfers::deposit(const Deposit& d) {
    const double a = parse_money(d.amount);
    const std::string code = trim(d.pycode);
    if (code.empty() || !is_investor_code(code)) stop_with(prompter_, kNoInvestorCode);
    if (d.account.empty()) stop_with(prompter_, kNoDepositAccount);
    const std::string xabc = trim(d.xabc);
    if (!known_investment_type(db_, xabc)) stop_with(prompter_, kNoInvestmentType);
    double converted = 0;
    db_.command([&] {
        Tr2Row cash = cash_of(d.account);
        const float r = static_cast<float>(cash.birate);
        if (r == 0) stop_with(prompter_, kZeroRate + d.account.zjzh);
        // To cents, as the cash row moves: the ledger takes in what the account received.
        converted = to_decimals(a * ratio_as_typed(r), 2);
        cash.amt += a;
        tables::save_row(db_, cash);
        Fund2Row row;
        row.dt = clock_.today(), row.pycode = code;
        row.name = trim(d.name).empty() ? fund_.pycode_to_name(code) : trim(d.name);
        row.input = converted;
        row.xabc = xabc, row.note = d.note, row.zjzh = d.account.zjzh, row.qsdm = d.account.qsdm;
        tables::save_row(db_, row);
        fund_.fillnum(row.row_id);
    });
    prompter_.inform("持仓文件相应资金帐户金额已经增加" + general_format(a));
    prompter_.inform("资金进出文件添加记录成功,投资额折算成" + general_format(converted));
}

TransferForm::TransferForm(Transfers& transfers, tables::Database& db) : transfers_(transfers), db_(db) { refresh(); }

void TransferForm::refresh() {
    accounts = transfer_accounts(db_);
    investors = transfer_investors(db_);
    types = investment_types(db_);
}

void TransferForm::choose_deposit_account(size_t index) {
    if (index < accounts.size()) deposit.account = accounts[index];
}

void TransferForm::choose_investor(size_t index) {
    if (index >= investors.size()) return;
    deposit.pycode = investors[index].pycode;
    deposit.name = investors[index].name;
}

}  // namespace durafin::fund
