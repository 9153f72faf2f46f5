// A futures company's daily settlement statement (结算单), a text file in GBK or UTF-8: the
// account summary (资金状况) as label-value pairs, and the tables 出入金明细, 成交记录, 平仓明细,
// 持仓明细 and 持仓汇总 drawn with '-' and '|', each closed by a "共 N条" row. The readers give
// typed rows of the trades, the positions and the summary; the balance check is a pure
// function on them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/broker/trade_row.h"
#include "core/common/dates.h"

namespace durafin::broker {

// 资金状况. A figure the statement does not show is absent.
struct StatementSummary {
    std::optional<double> opening;         // 期初结存
    std::optional<double> deposits;        // 出入金 (deposits less withdrawals)
    std::optional<double> realized;        // 平仓盈亏
    std::optional<double> mark_to_market;  // 持仓盯市盈亏
    std::optional<double> fees;            // 手续费
    std::optional<double> closing;         // 期末结存
    std::optional<double> equity;          // 客户权益
    std::optional<double> margin;          // 保证金占用
    std::optional<double> available;       // 可用资金
};

// One row of 成交记录.
struct StatementTrade {
    int line = 0;
    Date date;
    std::string exchange;
    std::string product;
    std::string contract;  // 合约, "rb2405"
    bool buy = true;       // 买 / 卖
    bool open = true;      // 开 / 平 (平今 and 平昨 close too)
    std::string hedge;     // 投/保 as written
    double price = 0;
    double lots = 0;
    std::optional<double> turnover;  // 成交额
    double fee = 0;                  // 手续费
    std::optional<double> realized;  // 平仓盈亏
    std::string trade_id;            // 成交序号
};

// One row of 持仓汇总: the open lots of a contract, long and short.
struct StatementPosition {
    int line = 0;
    std::string contract;
    double long_lots = 0;  // 买持
    std::optional<double> long_price;
    double short_lots = 0;  // 卖持
    std::optional<double> short_price;
    std::optional<double> settlement_price;  // 今结算
    std::optional<double> mark_to_market;    // 持仓盯市盈亏
    std::optional<double> margin;            // 保证金占用
};

// One row of 出入金明细.
struct StatementTransfer {
    int line = 0;
    Date date;
    double deposit = 0;     // 入金
    double withdrawal = 0;  // 出金
    std::string note;       // 说明
};

struct Statement {
    std::string path;
    std::string encoding;          // "UTF-8" or "GBK"
    Date date;                     // 日期 of the statement, empty when it shows none
    bool marked_to_market = true;  // 盯市; false when the title says 逐笔 (trade by trade)
    StatementSummary summary;
    std::vector<StatementTransfer> transfers;
    std::vector<StatementTrade> trades;
    std::vector<StatementPosition> positions;
    int closed_rows = 0;  // rows of 平仓明细
    int open_rows = 0;    // rows of 持仓明细
};

// Throws BrokerFileError ("结算单文件 <path>: ...") for an unreadable file, a statement
// without 资金状况 or lacking one of its five figures of the balance equation, a table whose
// "共 N条" row is missing or counts other than its rows, a table header lacking a column
// the rows need, and a malformed cell (naming its line and column).
Statement read_statement(const std::string& path);

// 期初结存 + 出入金 + 平仓盈亏 − 手续费 (+ 持仓盯市盈亏 when marked to market) against 期末结存.
struct StatementBalance {
    double expected = 0;
    double found = 0;
    bool holds = false;  // equal to the cent
};
StatementBalance statement_balance(const Statement& statement);

}  // namespace durafin::broker
