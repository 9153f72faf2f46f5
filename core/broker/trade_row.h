// One row of a broker's trade record (交割单 / 历史成交) as read from the file, in typed fields,
// and the whole file read: its layout, the column each field came from and its rows. The
// readers fill these; booking and reconciling work on them without knowing the file's layout.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/common/dates.h"

namespace durafin::broker {

// Any problem with a trade record or statement file: not found, not readable, a header
// lacking a field, a malformed cell. The message names the file and, for a cell, the line
// and the column: "交割单文件 <path>: 第5行 第3列(成交日期): 日期无效: \"2023-13-01\"". The
// futures statement's messages start "结算单文件" instead.
class BrokerFileError : public std::runtime_error {
public:
    BrokerFileError(const std::string& path, const std::string& what, const std::string& kind = "交割单文件");
};

// What a row does, from its action text (操作 / 业务名称 / 摘要 ...).
enum class ActionKind {
    Buy,
    Sell,
    CashIn,       // 银行转证券, 银行转存
    CashOut,      // 证券转银行, 银行转取
    Interest,     // 利息归本
    Dividend,     // 红利入账, 股息入账
    DividendTax,  // 股息红利差异扣税 ...
    BonusShares,  // 红股入账
    NoMoney,      // 指定交易, 申购配号 ...: moves neither cash nor shares
    Unknown,      // an action the program does not know: listed, never booked
};

// The fields a column can hold. Several fee columns may feed one fee kind (经手费 and 证管费
// both add to OtherFee); every other field comes from one column.
enum class Field {
    Date,
    Time,
    Action,
    Code,
    Name,
    Price,
    Quantity,
    Gross,         // 成交金额
    NetCash,       // 发生金额 / 清算金额: the cash the row moved, signed as the file writes it
    CashBalance,   // 资金余额 ...: cash after the row
    ShareBalance,  // 股份余额 ...: shares of the code after the row
    Commission,    // 佣金 / 手续费 / 净佣金
    StampTax,      // 印花税
    TransferFee,   // 过户费
    OtherFee,      // 其他费, 经手费, 证管费, 规费 ... added together
    TotalFee,      // 总费用: the file's own total, kept beside the parts
    TradeId,       // 成交编号
    ContractId,    // 合同编号
    ShareholderCode,
    FundAccount,
    Currency,
};

// The fees the broker charged on a row, by kind; absent when the file has no such column
// or leaves the cell empty (absent is not 0).
struct Fees {
    std::optional<double> commission;
    std::optional<double> stamp_tax;
    std::optional<double> transfer_fee;
    std::optional<double> other;
    std::optional<double> total;
};

// One data row. Amounts are decimal values as written (money to the cent, prices and
// quantities as typed); a numeric field the file lacks, or leaves empty, is absent.
struct TradeRow {
    int line = 0;                  // line of the file (text), or row of the sheet, counting from 1
    Date date;                     // the trade date, or the settlement date (see below)
    bool settlement_date = false;  // the date column is 交收日期: the day the trade settled
    std::string time;              // 成交时间 as written, "" when absent
    std::string action;            // the action text as written
    ActionKind kind = ActionKind::Unknown;
    std::string code;  // 证券代码; A-share codes zero-filled to six digits
    std::string name;
    std::optional<double> price;
    std::optional<double> quantity;
    std::optional<double> gross;
    std::optional<double> net_cash;
    std::optional<double> cash_balance;
    std::optional<double> share_balance;
    Fees fees;
    std::string trade_id;
    std::string contract_id;
    std::string shareholder_code;
    std::string fund_account;
    std::string currency;
};

// Where a field came from: the header text and the column (counting from 1, as shown).
struct FieldColumn {
    Field field;
    std::string header;
    int column = 0;
};

enum class FileLayout { TabText, CommaText, SpaceText, Xlsx, Xls };

// A trade record file as read.
struct TradeFile {
    std::string path;
    FileLayout layout = FileLayout::TabText;
    std::string encoding;  // "UTF-8" or "GBK" for text; "" for spreadsheets
    int header_line = 0;   // the header's line (row) in the file, counting from 1
    std::vector<FieldColumn> columns;
    std::vector<TradeRow> rows;
};

}  // namespace durafin::broker
