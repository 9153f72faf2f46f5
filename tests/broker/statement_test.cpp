// Futures daily settlement statements: a statement read into its summary, trades, positions
// and transfers in either encoding, its balance equation holding or not, and statements
// whose tables or figures are wrong refused with the line at fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/broker/statement.h"
#include "core/common/text.h"
#include "support/temp_dir.h"

namespace durafin::broker {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Marked to market: 100000 + 5000 + 200 − 36 + (−740) = 104424.
const std::string kStatement = R"(                        交易结算单(盯市) Settlement Statement(MTM)
客户号 Client ID：  80001234          客户名称 Client Name：张三
日期 Date：20240105

                资金状况  币种：人民币  Account Summary  Currency：CNY
----------------------------------------------------------------------------------------------------
期初结存 Balance b/f：              100,000.00  基础保证金 Initial Margin：              0.00
出 入 金 Deposit/Withdrawal：         5,000.00  期末结存 Balance c/f：             104,424.00
平仓盈亏 Realized P/L：                  200.00  质 押 金 Pledge Amount：              0.00
持仓盯市盈亏 MTM P/L：                  -740.00  客户权益 Client Equity：：       104,424.00
手 续 费 Commission：                     36.00  保证金占用 Margin Occupied：       15,960.00
可用资金 Fund Avail.：                88,464.00  风 险 度 Risk Degree：             15.28%

                             出入金明细 Deposit/Withdrawal
-------------------------------------------------------------
|发生日期|入金|出金|说明|
|Date|Deposit|Withdrawal|Note|
-------------------------------------------------------------
|20240105|5000.00|0.00|银期转账|
-------------------------------------------------------------
|共 1条|5000.00|0.00| |
-------------------------------------------------------------

                             成交记录 Transaction Record
------------------------------------------------------------------------------------------------------
|成交日期|交易所|品种|合约|买/卖|投/保|成交价|手数|成交额|开平|手续费|平仓盈亏|权利金收支|成交序号|
|Date|Exchange|Product|Instrument|B/S|S/H|Price|Lots|Turnover|O/C|Fee|Realized P/L|Premium Received/Paid|Trans.No.|
------------------------------------------------------------------------------------------------------
|20240105|上期所|螺纹钢|rb2405|买|投|3,800.000|2|76,000.00|开|12.00|0.00|0.00|1001|
|20240105|上期所|螺纹钢|rb2405|卖|投|3,820.000|1|38,200.00|平|6.00|200.00|0.00|1002|
|20240105|大商所|铁矿石|i2405|卖|投|960.000|2|192,000.00|开|18.00|0.00|0.00|1003|
------------------------------------------------------------------------------------------------------
|共 3条| | | | | | |5|306,200.00| |36.00|200.00|0.00| |
------------------------------------------------------------------------------------------------------

                             平仓明细 Position Closed
------------------------------------------------------------
|合约|成交序号|买/卖|成交价|开仓价|手数|昨结算|平仓盈亏|
------------------------------------------------------------
|rb2405|1002|卖|3820.000|3800.000|1|3800.000|200.00|
------------------------------------------------------------
|共 1条| | | | |1| |200.00|
------------------------------------------------------------

                             持仓明细 Positions Detail
------------------------------------------------------------
|交易所|合约|开仓日期|买/卖|持仓量|开仓价|结算价|盯市盈亏|
------------------------------------------------------------
|上期所|rb2405|20240105|买|1|3800.000|3790.000|-100.00|
|大商所|i2405|20240105|卖|2|960.000|963.200|-640.00|
------------------------------------------------------------
|共 2条| | | |3| | |-740.00|
------------------------------------------------------------

                             持仓汇总 Positions
------------------------------------------------------------
|合约|买持|买均价|卖持|卖均价|昨结算|今结算|持仓盯市盈亏|保证金占用|投/保|
------------------------------------------------------------
|rb2405|1|3800.000|0|0.000|3800.000|3790.000|-100.00|3790.00|投|
|i2405|0|0.000|2|960.000|0.000|963.200|-640.00|12170.00|投|
------------------------------------------------------------
|共 2条|1| |2| | | |-740.00|15960.00| |
------------------------------------------------------------
)";

// The statement with one piece of text replaced (which must occur).
std::string with(const std::string& from, const std::string& to, std::string text = kStatement) {
    // Only the first occurrence is replaced, and the default argument lets calls nest, as the
    // trade-by-trade case does with two edits.
    const size_t at = text.find(from);
    // A fragment that has drifted from kStatement throws here, instead of yielding an unchanged
    // statement that a refusal case would then read as valid.
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return text.replace(at, from.size(), to);
}

// The line (counting from 1) of the first occurrence of `fragment` in `text`.
int line_of(const std::string& text, const std::string& fragment) {
    const size_t at = text.find(fragment);
    if (at == std::string::npos) throw std::logic_error("no " + fragment);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

class StatementTest : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        const fs::path p = dir_.path() / "statement.txt";
        // Binary mode writes the bytes as given, so GBK text and the statement's newlines reach
        // the reader untouched; trunc replaces the previous case's file at the same path.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p.string();
    }
    test::TempDir dir_;
};

TEST_F(StatementTest, ReadsEveryPartInEitherEncoding) {
    for (const std::string encoding : {"UTF-8", "GBK"}) {
        SCOPED_TRACE(encoding);
        // The same statement converted to GBK must read to identical figures, and the reader
        // reports which encoding it found.
        const Statement s = read_statement(write(encoding == "GBK" ? utf8_to_gbk(kStatement) : kStatement));
        EXPECT_EQ(s.encoding, encoding);
        // The header's 20240105 becomes the date, and 盯市 in the title sets marked_to_market.
        EXPECT_EQ(s.date, Date(2024, 1, 5));
        EXPECT_TRUE(s.marked_to_market);
        EXPECT_EQ(*s.summary.opening, 100000);
        EXPECT_EQ(*s.summary.deposits, 5000);
        EXPECT_EQ(*s.summary.realized, 200);
        EXPECT_EQ(*s.summary.mark_to_market, -740);
        EXPECT_EQ(*s.summary.fees, 36);
        EXPECT_EQ(*s.summary.closing, 104424);
        EXPECT_EQ(*s.summary.equity, 104424);
        EXPECT_EQ(*s.summary.margin, 15960);
        EXPECT_EQ(*s.summary.available, 88464);

        ASSERT_EQ(s.trades.size(), 3u);
        const StatementTrade& close = s.trades[1];
        // The line is counted in the UTF-8 text, and the test requires the same number under GBK.
        EXPECT_EQ(close.line, line_of(kStatement, "|1002|"));
        EXPECT_EQ(close.contract, "rb2405");
        EXPECT_EQ(close.exchange, "上期所");
        EXPECT_FALSE(close.buy);
        EXPECT_FALSE(close.open);
        // Prices and amounts are written with thousands separators and fixed decimals, such as
        // 3,800.000 and 38,200.00, and come back as plain numbers.
        EXPECT_EQ(close.price, 3820);
        EXPECT_EQ(close.lots, 1);
        EXPECT_EQ(*close.turnover, 38200);
        EXPECT_EQ(close.fee, 6);
        EXPECT_EQ(*close.realized, 200);
        EXPECT_EQ(close.trade_id, "1002");
        EXPECT_TRUE(s.trades[0].buy);
        EXPECT_TRUE(s.trades[0].open);
        EXPECT_EQ(s.trades[2].contract, "i2405");

        ASSERT_EQ(s.positions.size(), 2u);
        EXPECT_EQ(s.positions[0].contract, "rb2405");
        EXPECT_EQ(s.positions[0].long_lots, 1);
        EXPECT_EQ(s.positions[1].short_lots, 2);
        EXPECT_EQ(*s.positions[1].short_price, 960);
        EXPECT_EQ(*s.positions[1].settlement_price, 963.2);
        EXPECT_EQ(*s.positions[1].mark_to_market, -640);

        // The transfers table gives one deposit of 5000, the same amount as the summary's
        // Deposit/Withdrawal figure.
        ASSERT_EQ(s.transfers.size(), 1u);
        EXPECT_EQ(s.transfers[0].deposit, 5000);
        EXPECT_EQ(s.transfers[0].note, "银期转账");
        EXPECT_EQ(s.closed_rows, 1);
        EXPECT_EQ(s.open_rows, 2);
    }
}

// One read of statement_balance: whether the statement is marked to market, the closing balance
// its figures imply, the one printed, and whether the two agree.
struct EquationCase {
    const char* name;
    std::string text;
    bool marked_to_market;
    double expected;
    double found;
    bool holds;
};

TEST_F(StatementTest, BalanceEquation) {
    // Marked to market, the closing is 100000 + 5000 + 200 - 36 - 740 = 104424. Trade by trade,
    // the -740 is left out, giving 105164, so the last case, which keeps the printed 104424,
    // fails.
    const std::vector<EquationCase> cases = {
        {"marked to market, holds", kStatement, true, 104424, 104424, true},
        {"marked to market, one yuan off",
         with("期末结存 Balance c/f：             104,424.00", "期末结存 Balance c/f：  104,425.00"), true, 104424,
         104425, false},
        // Trade by trade: the positions' gain is not in the balance.
        {"trade by trade, holds",
         with("交易结算单(盯市)", "交易结算单(逐笔)",
              with("c/f：             104,424.00", "c/f：             105,164.00")),
         false, 105164, 105164, true},
        {"trade by trade, the marked figure wrongly added", with("交易结算单(盯市)", "交易结算单(逐笔)"), false, 105164,
         104424, false},
    };
    for (const EquationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Statement s = read_statement(write(c.text));
        // Between the modes only the title's 盯市 or 逐笔 and the closing figure are changed, so the
        // mode must come from the title.
        EXPECT_EQ(s.marked_to_market, c.marked_to_market);
        const StatementBalance b = statement_balance(s);
        EXPECT_EQ(b.expected, c.expected);
        EXPECT_EQ(b.found, c.found);
        EXPECT_EQ(b.holds, c.holds);
    }
}

// A statement that must be refused, with the part of the message that names its fault.
struct StatementRefusal {
    const char* name;
    std::string text;
    std::string message;
};

TEST_F(StatementTest, MalformedStatementsNameTheirFault) {
    // The trade table's count row is changed to claim four rows; its line number is the same in
    // the changed text, so it is counted in kStatement.
    const std::string count_row = "|共 3条| | | | | | |5|";
    // The positions count row is deleted along with its newline. The fault is reported at the
    // table's heading line, which lies before the deletion and keeps its number.
    const std::string missing_count = with("|共 2条|1| |2| | | |-740.00|15960.00| |\n", "");
    // Letters O stand in place of zeros; columns count from 成交日期 as 1, making 成交价 the seventh.
    const std::string bad_price = with("|3,800.000|2|", "|38OO.000|2|");
    // The side is neither 买 nor 卖, in the fifth column.
    const std::string bad_side = with("|i2405|卖|投|", "|i2405|多|投|");
    // A missing figure, column or section carries no line number, while a fault in a row or in a
    // summary figure does, such as 36.005, which goes below the cent.
    const std::vector<StatementRefusal> cases = {
        {"count that is not the rows'", with(count_row, "|共 4条| | | | | | |5|"),
         "第" + std::to_string(line_of(kStatement, count_row)) + "行: 成交记录表写着共4条，表中却有3条"},
        {"table without its count row", missing_count,
         "第" + std::to_string(line_of(kStatement, "持仓汇总 Positions")) + "行起的持仓汇总表没有“共 N条”行"},
        {"a price that is not a number", bad_price,
         "第" + std::to_string(line_of(bad_price, "38OO")) + "行 成交记录第7列(成交价): 不是数字: \"38OO.000\""},
        {"a side that is neither", bad_side,
         "第" + std::to_string(line_of(bad_side, "|多|")) + "行 成交记录第5列(买/卖): 应为买或卖: \"多\""},
        {"summary lacking a figure of the equation", with("期末结存 Balance c/f：", "期末余额 Balance c/f："),
         "资金状况缺少期末结存"},
        {"summary amount below the cent", with("36.00  保证金占用", "36.005  保证金占用"),
         "第" + std::to_string(line_of(kStatement, "手 续 费")) + "行 手续费: 金额只能精确到分: \"36.005\""},
        {"trades lacking a column", with("|成交价|手数|成交额|", "|成交价|数量|成交额|"), "成交记录表头缺少手数列"},
        {"no summary", "成交记录\n", "没有资金状况一节"},
    };
    for (const StatementRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, and the path is kept for the prefix every message
        // must carry.
        const std::string path = write(c.text);
        try {
            read_statement(path);
            // ADD_FAILURE rather than FAIL keeps the loop going, so one case read without error
            // does not hide the rest.
            ADD_FAILURE() << "read without an error";
        } catch (const BrokerFileError& e) {
            // Every refusal is a BrokerFileError that names the file's path; both checks are
            // substrings, so the wording around them is not pinned.
            EXPECT_THAT(e.what(), HasSubstr("结算单文件 " + path + ": "));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace durafin::broker
