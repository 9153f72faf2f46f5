/*
 * Runs the main window's master and detail queries over the tr2.dbf table and turns a detail row
 * into the order window's request. build_sql picks the SQL texts for the current choice; reopen
 * runs the master query and then run_detail, which binds the current master row's code, or its
 * broker code and fund account, as parameters. The Pending choice runs its own detail query
 * unbound and keeps whatever master SQL was loaded before. set_choice and up_open call build_sql
 * before reopen, because reopen builds SQL only while the master text is still empty.
 */
#include "core/shell/holdings_view.h"

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/reference/fund_accounts.h"

namespace durafin::shell {

using tables::QueryParams;
using tables::QueryResult;

namespace {

// The column list shared by every detail query; each choice appends its own where and order
// clause, and order_request reads the rows back by these Chinese aliases.
const char* kDetailHead =
    "select wth as 委托号,qsdm as 券商代码,qs as 券商,zjzh as 资金帐号,gddm as 股东代码,lx as 类型码,"
    "lxm as 类型名,code as 代码,name as 名称,bs as 多空, amt as 数量,price1 as 价格1, date1 as 日期1, "
    "price2 as 价格2, date2 日期2,inc as 增值率\n"
    "From \"tr2.dbf\"\n";

// The filter compares 委托号 as text, keeping rows where it is empty, below 'P' or above 'PA'; the
// cost price is the summed price1*amt plus fees over the summed amount.
const char* kMasterByCode =
    "SELECT DISTINCT  CODE, NAME, SUM(AMT) as 数量,\n"
    "(sum(price1*amt+sxf+yhs)/sum(amt)) as 成本价, avg(price2) as 当前价,\n"
    "sum(cost1+sxf+yhs) as 成本, sum(cost2) as 市值, sum(per) as 比例\n"
    "from \"tr2.dbf\"\n"
    "where (wth>'PA' or wth<'P' or wth='')\n"
    "GROUP BY code,name\n"
    "order by code,name";

// :"Code" is bound in run_detail from the CODE column of the current master row.
const char* kDetailByCode =
    "Where (wth<'P' or wth>='P999999' or wth='') and (\"tr2.dbf\".\"CODE\" =:\"Code\" )\n"
    "order by qsdm,wth, code";

const char* kMasterByAccount =
    "SELECT distinct qsdm,zjzh, sum(cost2) as 市值\n"
    "from \"tr2.dbf\"\n"
    "where (wth>'PA' or wth<'P' or wth='')\n"
    "GROUP BY qsdm,zjzh\n"
    "order by qsdm,zjzh";

const char* kDetailByAccount =
    "Where (wth<'P' or wth>='P999999' or wth='') and \n"
    " (\"tr2.dbf\".\"qsdm\" =:\"qsdm\" )\n"
    "and (\"tr2.dbf\".\"zjzh\" =:\"zjzh\" )\n"
    "order by qsdm, wth, code";

// Lists the unconfirmed orders on their own, 委托号 compared as text between '0' and '999999',
// leaving out rows whose code is 'xj'.
const char* kDetailPending =
    "Where (wth<'999999' and  wth>'0') and (code='' or code<>'xj')\n"
    "order by qsdm,wth,code";

}  // namespace

const std::vector<std::string>& display_choice_captions() {
    static const std::vector<std::string> c = {"按股票代码列目录", "按券商和资金帐户列目录", "下面显示委托未确认记录"};
    return c;
}

HoldingsView::HoldingsView(tables::Database& db) : db_(db) {}

void HoldingsView::set_choice(DisplayChoice c) {
    // The titles are saved before up_open replaces them, so a switch to Pending keeps showing the
    // titles of the choice it came from.
    remembered_ = titles_;
    choice_ = c;
    up_open();
}

void HoldingsView::build_sql() {
    switch (choice_) {
        case DisplayChoice::ByCode:
            master_sql_ = kMasterByCode;
            detail_sql_ = std::string(kDetailHead) + kDetailByCode;
            // master_choice_ records whose master SQL is loaded, so run_detail binds the right
            // parameters after Pending has kept it.
            master_choice_ = choice_;
            break;
        case DisplayChoice::ByAccount:
            master_sql_ = kMasterByAccount;
            detail_sql_ = std::string(kDetailHead) + kDetailByAccount;
            master_choice_ = choice_;
            break;
        case DisplayChoice::Pending:  // the master keeps the previous choice's SQL
            if (master_sql_.empty()) master_sql_ = kMasterByCode;
            detail_sql_ = std::string(kDetailHead) + kDetailPending;
            break;
    }
}

void HoldingsView::reopen() {
    if (master_sql_.empty()) build_sql();
    master_ = tables::run_query(db_, master_sql_);
    // A re-run may give fewer rows, so an out-of-range row falls back to the first; with no rows
    // it becomes 0 and run_detail clears the detail list.
    if (master_row_ >= master_.rows.size()) master_row_ = 0;
    run_detail();
}

void HoldingsView::up_open() {
    build_sql();
    reopen();
    if (choice_ == DisplayChoice::ByCode) titles_ = {"代码", "名称"};
    else if (choice_ == DisplayChoice::ByAccount) titles_ = {"券商代码", "资金账号"};
    else titles_ = remembered_;
}

void HoldingsView::set_master_row(size_t row) {
    master_row_ = row;
    // Under Pending the detail list does not depend on the master row, so moving the row does not
    // re-run it.
    if (choice_ != DisplayChoice::Pending) run_detail();
}

void HoldingsView::run_detail() {
    if (choice_ == DisplayChoice::Pending) {
        detail_ = tables::run_query(db_, detail_sql_);
        return;
    }
    if (master_.rows.empty()) {  // nothing to follow: the detail list is empty
        detail_ = QueryResult{};
        return;
    }
    QueryParams params;
    if (master_choice_ == DisplayChoice::ByCode) {
        // The column names match the master SQL's select lists: CODE for the by-code list, qsdm
        // and zjzh for the by-account list.
        params = {{"Code", master_.text(master_row_, "CODE")}};
    } else {
        params = {{"qsdm", master_.text(master_row_, "qsdm")}, {"zjzh", master_.text(master_row_, "zjzh")}};
    }
    detail_ = tables::run_query(db_, detail_sql_, params);
}

std::optional<OrderRequest> HoldingsView::order_request(size_t row, Prompter& prompter) {
    if (detail_.rows.empty() || row >= detail_.rows.size()) {
        // An empty book has nothing to order yet: it is told what comes first.
        prompter.inform(reference::has_fund_account(db_) ? "明细表是空的，没有成交待确认记录；下面将按股票代码显示。"
                                                         : reference::kNoFundAccountYet);
        // set_choice rebuilds and re-runs both lists, so after the message the caller already sees
        // the by-code lists.
        set_choice(DisplayChoice::ByCode);
        return std::nullopt;
    }
    OrderRequest r;
    r.gddm = detail_.text(row, "股东代码");
    r.amt = detail_.number(row, "数量");
    r.qsdm = detail_.text(row, "券商代码");
    r.qs = detail_.text(row, "券商");
    r.zjzh = detail_.text(row, "资金帐号");
    r.lx = detail_.text(row, "类型码");
    r.name = detail_.text(row, "名称");
    r.code = detail_.text(row, "代码");
    // Only exactly -1 means the short side; 0 or any other value counts as long.
    r.long_side = detail_.number(row, "多空") != -1;
    const std::string wth = detail_.text(row, "委托号");
    // A text comparison: "123" lies between "0" and "999999999" and gives confirm mode with 价格1;
    // "" sorts below "0" and "P123" above it, so both give a new order priced by 价格2.
    r.confirm = wth > "0" && wth < "999999999";
    r.price = detail_.number(row, r.confirm ? "价格1" : "价格2");
    r.wth = wth;
    r.order_date = Date::parse(detail_.text(row, "日期1"));
    return r;
}

ledger::OrderFields OrderRequest::fields() const {
    ledger::OrderFields f;
    f.qsdm = qsdm, f.zjzh = zjzh, f.gddm = gddm, f.wth = wth, f.code = code, f.lx = lx;
    f.price = typed_figure(price);  // the price as typed, not its widened 32-bit value
    f.quantity = typed_figure(amt);
    f.order_date = order_date;
    f.bs = long_side ? 1 : -1;
    return f;
}

}  // namespace durafin::shell
