/*
 * Maps the header and action texts of a broker's file to trade-row fields and action kinds, all by
 * exact lookup in fixed tables after trimming blanks at both ends. The header reader first asks
 * looks_like_header whether a line names at least two known fields. It then calls map_header,
 * which uses each name's position in kHeaders to choose among columns naming the same field.
 * Captions, required fields and money fields describe fields for the rest of the broker reader.
 * Nothing is held between calls: every table is a constant.
 */
#include "core/broker/layout.h"

#include <algorithm>
#include <utility>

#include "core/common/text.h"

namespace durafin::broker {

namespace {

// The order of kHeaders matters: map_header keeps, for each field, the column whose name sits
// earliest in the table.
struct HeaderName {
    const char* name;
    Field field;
};

// Every name a broker is known to give each field. A name appears once.
const HeaderName kHeaders[] = {
    {"成交日期", Field::Date},
    {"发生日期", Field::Date},
    {"交收日期", Field::Date},
    {"交割日期", Field::Date},
    {"委托日期", Field::Date},
    {"日期", Field::Date},
    {"成交时间", Field::Time},
    {"发生时间", Field::Time},
    {"委托时间", Field::Time},
    {"操作", Field::Action},
    {"买卖标志", Field::Action},
    {"业务名称", Field::Action},
    {"摘要", Field::Action},
    {"委托类别", Field::Action},
    {"业务类型", Field::Action},
    {"证券代码", Field::Code},
    {"证券名称", Field::Name},
    {"成交价格", Field::Price},
    {"成交均价", Field::Price},
    {"成交数量", Field::Quantity},
    {"发生数量", Field::Quantity},
    {"成交金额", Field::Gross},
    {"发生金额", Field::NetCash},
    {"清算金额", Field::NetCash},
    {"资金余额", Field::CashBalance},
    {"剩余金额", Field::CashBalance},
    {"资金本次余额", Field::CashBalance},
    {"本次资金余额", Field::CashBalance},
    {"余额", Field::CashBalance},
    {"可用金额", Field::CashBalance},
    {"股份余额", Field::ShareBalance},
    {"股票余额", Field::ShareBalance},
    {"股份本次余额", Field::ShareBalance},
    {"本次股票余额", Field::ShareBalance},
    {"剩余数量", Field::ShareBalance},
    {"佣金", Field::Commission},
    {"手续费", Field::Commission},
    {"净佣金", Field::Commission},
    {"印花税", Field::StampTax},
    {"过户费", Field::TransferFee},
    {"其他费", Field::OtherFee},
    {"其他杂费", Field::OtherFee},
    {"附加费", Field::OtherFee},
    {"规费", Field::OtherFee},
    {"交易规费", Field::OtherFee},
    {"经手费", Field::OtherFee},
    {"证管费", Field::OtherFee},
    {"结算费", Field::OtherFee},
    {"清算费", Field::OtherFee},
    {"交易所清算费", Field::OtherFee},
    {"财汇局征费", Field::OtherFee},
    {"总费用", Field::TotalFee},
    {"成交编号", Field::TradeId},
    {"成交号", Field::TradeId},
    {"合同编号", Field::ContractId},
    {"合同号", Field::ContractId},
    {"委托编号", Field::ContractId},
    {"申报序号", Field::ContractId},
    {"股东代码", Field::ShareholderCode},
    {"股东帐户", Field::ShareholderCode},
    {"股东账户", Field::ShareholderCode},
    {"股东账号", Field::ShareholderCode},
    {"股东帐号", Field::ShareholderCode},
    {"资金帐号", Field::FundAccount},
    {"资金账号", Field::FundAccount},
    {"币种", Field::Currency},
};

struct ActionName {
    const char* name;
    ActionKind kind;
};

// Texts are compared whole after trimming, so "买" and "买入" each need their own entry; anything
// unlisted reads as ActionKind::Unknown.
const ActionName kActions[] = {
    {"买", ActionKind::Buy},
    {"买入", ActionKind::Buy},
    {"证券买入", ActionKind::Buy},
    {"普通买入", ActionKind::Buy},
    {"担保物买入", ActionKind::Buy},
    {"融资买入", ActionKind::Buy},
    {"卖", ActionKind::Sell},
    {"卖出", ActionKind::Sell},
    {"证券卖出", ActionKind::Sell},
    {"普通卖出", ActionKind::Sell},
    {"担保物卖出", ActionKind::Sell},
    {"融资卖出", ActionKind::Sell},
    {"卖券还款", ActionKind::Sell},
    {"银行转证券", ActionKind::CashIn},
    {"银行转存", ActionKind::CashIn},
    {"证券转银行", ActionKind::CashOut},
    {"银行转取", ActionKind::CashOut},
    {"利息归本", ActionKind::Interest},
    {"批量利息归本", ActionKind::Interest},
    {"红利入账", ActionKind::Dividend},
    {"股息入账", ActionKind::Dividend},
    {"股息红利差异扣税", ActionKind::DividendTax},
    {"股息红利税补缴", ActionKind::DividendTax},
    {"红利差异税扣税", ActionKind::DividendTax},
    {"红股入账", ActionKind::BonusShares},
    {"申购配号", ActionKind::NoMoney},
    {"配号", ActionKind::NoMoney},
    {"中签通知", ActionKind::NoMoney},
    {"指定交易", ActionKind::NoMoney},
};

// One display name per field, for messages about a field rather than about a column.
const std::pair<Field, const char*> kCaptions[] = {
    {Field::Date, "日期"},
    {Field::Time, "成交时间"},
    {Field::Action, "操作"},
    {Field::Code, "证券代码"},
    {Field::Name, "证券名称"},
    {Field::Price, "成交价格"},
    {Field::Quantity, "成交数量"},
    {Field::Gross, "成交金额"},
    {Field::NetCash, "发生金额"},
    {Field::CashBalance, "资金余额"},
    {Field::ShareBalance, "股份余额"},
    {Field::Commission, "佣金"},
    {Field::StampTax, "印花税"},
    {Field::TransferFee, "过户费"},
    {Field::OtherFee, "其他费"},
    {Field::TotalFee, "总费用"},
    {Field::TradeId, "成交编号"},
    {Field::ContractId, "合同编号"},
    {Field::ShareholderCode, "股东代码"},
    {Field::FundAccount, "资金帐号"},
    {Field::Currency, "币种"},
};

}  // namespace

// A linear scan of kHeaders; the first entry with an equal name decides the field.
std::optional<Field> field_of_header(std::string_view header) {
    const std::string name = trim(header);
    for (const HeaderName& h : kHeaders)
        if (name == h.name) return h.field;
    return std::nullopt;
}

namespace {

// The position of the name in the table, or -1.
int header_rank(const std::string& name) {
    // The rank is what map_header compares: a lower index means a better name for the same field.
    for (size_t i = 0; i < std::size(kHeaders); ++i)
        if (name == kHeaders[i].name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The ranks vector runs parallel to columns, one rank per kept column. For example, with cells
// {"委托日期", "成交日期"}, 委托日期 (rank 4) is kept at column 1. 成交日期 has rank 0, which is lower, so it
// replaces that entry with column 2.
std::vector<FieldColumn> map_header(const std::vector<std::string>& cells) {
    std::vector<FieldColumn> columns;
    std::vector<int> ranks;
    for (size_t c = 0; c < cells.size(); ++c) {
        const std::string name = trim(cells[c]);
        const int rank = header_rank(name);
        if (rank < 0) continue;
        const Field field = kHeaders[rank].field;
        auto same =
            std::find_if(columns.begin(), columns.end(), [&](const FieldColumn& f) { return f.field == field; });
        // OtherFee columns are never merged: each gets its own entry even when another OtherFee
        // column was already kept.
        if (same == columns.end() || field == Field::OtherFee) {
            // Columns are counted from 1, so the first cell is column 1.
            columns.push_back({field, name, static_cast<int>(c) + 1});
            ranks.push_back(rank);
        } else if (rank < ranks[same - columns.begin()]) {
            ranks[same - columns.begin()] = rank;
            *same = {field, name, static_cast<int>(c) + 1};
        }
    }
    return columns;
}

// A title line holding a single known name, such as "日期" alone, gives one match and is not taken
// as a header. Two cells with the same name count twice.
bool looks_like_header(const std::vector<std::string>& cells) {
    int named = 0;
    for (const std::string& cell : cells) named += header_rank(trim(cell)) >= 0 ? 1 : 0;
    return named >= 2;
}

// Only this exact trimmed name counts; 交割日期, though it also maps to Field::Date, is not treated as
// a settlement date here.
bool is_settlement_date_header(std::string_view header) { return trim(header) == "交收日期"; }

const std::vector<Field>& required_fields() {
    // A function-local static is built once, on first call, so the returned reference stays valid
    // for the rest of the program.
    static const std::vector<Field> fields = {Field::Date, Field::Code, Field::Action, Field::Quantity, Field::Price};
    return fields;
}

// "?" is returned for any field with no entry in kCaptions.
std::string field_caption(Field field) {
    for (const auto& [f, caption] : kCaptions)
        if (f == field) return caption;
    return "?";
}

ActionKind action_kind(std::string_view action) {
    const std::string text = trim(action);
    for (const ActionName& a : kActions)
        if (text == a.name) return a.kind;
    return ActionKind::Unknown;
}

// Price and Quantity are not in this list, so they do not take the cent rule that money fields
// take.
bool is_money_field(Field field) {
    switch (field) {
        case Field::Gross:
        case Field::NetCash:
        case Field::CashBalance:
        case Field::Commission:
        case Field::StampTax:
        case Field::TransferFee:
        case Field::OtherFee:
        case Field::TotalFee: return true;
        default: return false;
    }
}

}  // namespace durafin::broker
