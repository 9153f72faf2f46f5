// Broker trade records read into typed rows: the same trades written in every layout brokers
// use, the real exports of one client read in place, and malformed files refused with the
// line and column of the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "broker/workbooks.h"
#include "core/broker/balance_checks.h"
#include "core/broker/trade_record.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "support/temp_dir.h"

namespace durafin::broker {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Writes the bytes exactly as given, in binary mode and truncating, so GBK bytes, CRLF endings and
// a BOM reach the reader unchanged. The stream is a temporary, so the file is closed before the
// call returns.
void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Spells each action kind the way the expected rows in kExpected write it.
std::string kind_name(ActionKind kind) {
    switch (kind) {
        case ActionKind::Buy: return "buy";
        case ActionKind::Sell: return "sell";
        case ActionKind::CashIn: return "cash in";
        case ActionKind::CashOut: return "cash out";
        case ActionKind::Interest: return "interest";
        case ActionKind::Dividend: return "dividend";
        case ActionKind::DividendTax: return "dividend tax";
        case ActionKind::BonusShares: return "bonus shares";
        case ActionKind::NoMoney: return "no money";
        case ActionKind::Unknown: return "unknown";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// An absent value prints as "-", so a missing fee ("-") stays distinct from a fee of 0 ("0").
// Present values go through general_format, which the expected rows show printing 10.5 and 100000
// without trailing zeros.
std::string shown(const std::optional<double>& x) { return x ? general_format(*x) : "-"; }

// One row as "date|kind|code|name|price|quantity|cash moved|cash balance|shares|commission|stamp tax|contract",
// the cash moved signed the one way whatever the file wrote.
std::vector<std::string> described(const TradeFile& file) {
    // Whether the file signs its cash amounts is decided once over all rows, not row by row, and
    // each row's cash moved is then put into the one signed form. This is why the space-aligned
    // layout, which writes every amount positive, still gives -10505.25 for the first buy.
    const bool is_signed = net_cash_is_signed(file.rows);
    std::vector<std::string> out;
    for (const TradeRow& r : file.rows)
        out.push_back(r.date.iso() + "|" + kind_name(r.kind) + "|" + r.code + "|" + r.name + "|" + shown(r.price) +
                      "|" + shown(r.quantity) + "|" + shown(signed_net_cash(r, is_signed)) + "|" +
                      shown(r.cash_balance) + "|" + shown(r.share_balance) + "|" + shown(r.fees.commission) + "|" +
                      shown(r.fees.stamp_tax) + "|" + r.contract_id);
    return out;
}

// The trades every layout below writes, and what reading any of them gives.
const std::vector<std::string> kExpected = {
    "2024-01-02|cash in|||0|0|100000|100000|0|-|-|",
    "2024-01-03|buy|000001|平安银行|10.5|1000|-10505.25|89494.75|1000|5.25|0|101",
    "2024-01-04|buy|600519|贵州茅台|1688|10|-16885|72609.75|10|5|0|102",
    "2024-01-05|sell|000001|平安银行|11|500|5489.5|78099.25|500|5|5.5|103",
    "2024-01-08|dividend|000001|平安银行|0|0|120|78219.25|500|-|-|",
};

using Cells = std::vector<std::vector<std::string>>;

// The header and the trades the text layouts write, dates as yyyymmdd and amounts signed.
// `date` rewrites each date; `unsigned_amounts` drops the minus signs (some brokers write
// every amount positive).
Cells trade_cells(const std::vector<std::string>& header, const std::function<std::string(const std::string&)>& date,
                  bool unsigned_amounts) {
    // The amounts balance. The first buy costs 1000 × 10.5 = 10500 plus 5.25 commission, so
    // -10505.25, leaving 100000 - 10505.25 = 89494.75. The sell brings 500 × 11 = 5500 less 5
    // commission and 5.5 stamp tax, so 5489.5, raising 72609.75 to 78099.25. Column 0 is the date,
    // columns 4 to 11 are numbers and column 7 is the cash moved.
    Cells cells = {
        header,
        {"20240102", "", "", "银行转证券", "0", "0.000", "0.00", "100000.00", "", "", "100000.00", "0", ""},
        {"20240103", "000001", "平安银行", "证券买入", "1000", "10.500", "10500.00", "-10505.25", "5.25", "0.00",
         "89494.75", "1000", "101"},
        {"20240104", "600519", "贵州茅台", "证券买入", "10", "1688.000", "16880.00", "-16885.00", "5.00", "0.00",
         "72609.75", "10", "102"},
        {"20240105", "000001", "平安银行", "证券卖出", "500", "11.000", "5500.00", "5489.50", "5.00", "5.50",
         "78099.25", "500", "103"},
        {"20240108", "000001", "平安银行", "红利入账", "0", "0.000", "0.00", "120.00", "", "", "78219.25", "500", ""},
    };
    // Row 0 is the header, so only trade rows get their dates rewritten and their signs dropped.
    for (size_t r = 1; r < cells.size(); ++r) {
        cells[r][0] = date(cells[r][0]);
        // Only a leading minus is removed, so "-10505.25" becomes "10505.25" and positive amounts
        // are untouched.
        if (unsigned_amounts && cells[r][7].starts_with("-")) cells[r][7].erase(0, 1);
    }
    return cells;
}

// GBK, tab-separated, CRLF, two title lines, every cell wrapped as ="...", a tab after every line.
std::string gbk_tab_text() {
    // The identity function keeps the yyyymmdd dates as written.
    const Cells cells = trade_cells(
        {"成交日期", "证券代码", "证券名称", "操作", "成交数量", "成交价格", "成交金额", "发生金额", "手续费", "印花税",
         "资金余额", "股份余额", "合同编号"},
        [](const std::string& d) { return d; }, false);
    std::string text = "历史成交查询\r\n起始日期:20240101\t终止日期:20240131\r\n";
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            // Columns 4 to 11 of trade rows stay bare numbers. The header row and every non-empty
            // text cell, codes included, are wrapped as ="...", so the reader has to strip that
            // wrapping to get 000001 back.
            const bool number = r > 0 && c >= 4 && c <= 11;
            // Every cell, the last one included, is followed by a tab.
            text += (number || cells[r][c].empty() ? cells[r][c] : "=\"" + cells[r][c] + "\"") + "\t";
        }
        text += "\r\n";
    }
    // The text is built in UTF-8 and converted only at the end, so the reader sees GBK bytes
    // throughout.
    return utf8_to_gbk(text);
}

// UTF-8 with a BOM, comma-separated, other names for the fields, codes that lost their
// leading zeros and amounts with thousands separators.
std::string bom_csv_text() {
    return "\xEF\xBB\xBF"
           "发生日期,证券代码,证券名称,买卖标志,成交数量,成交均价,成交金额,清算金额,佣金,印花税,剩余金额,股份余额,委托编号\n"
           "2024-01-02,,,银行转存,0,0,0,\"100,000.00\",,,\"100,000.00\",0,\n"
           "2024-01-03,1,平安银行,买入,\"1,000\",10.50,\"10,500.00\",\"-10,505.25\",5.25,0,\"89,494.75\",\"1,000\",101\n"
           "2024-01-04,600519,贵州茅台,买入,10,\"1,688.00\",\"16,880.00\",\"-16,885.00\",5,0,\"72,609.75\",10,102\n"
           "2024-01-05,1,平安银行,卖出,500,11,\"5,500.00\",\"5,489.50\",5,5.5,\"78,099.25\",500,103\n"
           "2024-01-08,1,平安银行,股息入账,0,0,0,120,,,\"78,219.25\",500,\n";
}

// UTF-8 text aligned with blanks by display width (a Chinese character takes two columns):
// names and text left-aligned, numbers right-aligned, so that numbers stick out to the left
// of their header. Amounts are all written positive (the action says which way they go).
std::string space_aligned_text() {
    // The date function turns 20240102 into 2024/01/02. The true argument drops the minus signs,
    // so the direction of each amount has to come from the action.
    const Cells cells = trade_cells(
        {"交收日期", "证券代码", "证券名称", "业务名称", "成交数量", "成交价格", "成交金额", "发生金额", "手续费",
         "印花税", "资金余额", "股份余额", "合同编号"},
        [](const std::string& d) { return d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6); }, true);
    std::string text = "对帐单  2024年1月\n\n";
    for (size_t r = 0; r < cells.size(); ++r) {
        std::string line;
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const bool number = r > 0 && c >= 4 && c <= 11;
            // Each cell is padded to 12 display columns and followed by two blanks. Numbers are
            // padded on the left so that their right edges line up; text is padded on the right.
            line += (number ? pad_left(cells[r][c], 12) : pad_right(cells[r][c], 12)) + "  ";
        }
        // Trailing blanks are trimmed, so an empty last cell, such as the missing contract on the
        // cash-in and dividend rows, leaves nothing at the end of the line.
        text += trim_right(line) + "\n";
    }
    return text;
}

using test::date_cell;
using test::number_cell;
using test::text_cell;

// Number cells for codes, dates (as 20240103, or as a day number in a date format) and
// amounts, some with the binary noise spreadsheets write, single-character actions.
test::SheetRows xlsx_rows() {
    // Dates come three ways: 20240102 as a plain number, 45295 as a day number in a date format
    // (2024-01-04), and 45296.5, which the expected rows read as 2024-01-05, so the fraction of
    // the day is dropped. Codes 1 and 000001 both read as 000001, and noisy values such as
    // 10.500000000000002 have to come out as 10.5.
    return {
        {text_cell("证券代码"), text_cell("证券名称"), text_cell("成交日期"), text_cell("操作"), text_cell("成交数量"),
         text_cell("成交价格"), text_cell("成交金额"), text_cell("发生金额"), text_cell("手续费"), text_cell("印花税"),
         text_cell("资金本次余额"), text_cell("股份本次余额"), text_cell("合同号")},
        {text_cell(""), text_cell(""), number_cell("20240102"), text_cell("银行转证券"), number_cell("0"),
         number_cell("0"), number_cell("0"), number_cell("100000"), text_cell(""), text_cell(""), number_cell("100000"),
         number_cell("0"), text_cell("")},
        {number_cell("1"), text_cell("平安银行"), number_cell("20240103"), text_cell("买"), number_cell("1000"),
         number_cell("10.500000000000002"), number_cell("10500"), number_cell("-10505.250000000002"),
         number_cell("5.25"), number_cell("0"), number_cell("89494.750000000015"), number_cell("1000"),
         number_cell("101")},
        {number_cell("600519"), text_cell("贵州茅台"), date_cell("45295"), text_cell("买"), number_cell("10"),
         number_cell("1688"), number_cell("16880"), number_cell("-16885"), number_cell("5"), number_cell("0"),
         number_cell("72609.749999999985"), number_cell("10"), number_cell("102")},
        {text_cell("000001"), text_cell("平安银行"), date_cell("45296.5"), text_cell("卖"), number_cell("500"),
         number_cell("11"), number_cell("5500"), number_cell("5489.4999999999991"), number_cell("5"),
         number_cell("5.5"), number_cell("78099.25"), number_cell("500"), text_cell("103")},
        {text_cell("000001"), text_cell("平安银行"), number_cell("20240108"), text_cell("红利入账"), number_cell("0"),
         number_cell("0"), number_cell("0"), number_cell("120"), text_cell(""), text_cell(""), number_cell("78219.25"),
         number_cell("500"), text_cell("")},
    };
}

// The old binary workbook: dates as text, codes as text, amounts as numbers.
test::SheetRows xls_rows() {
    // Starts from the xlsx rows and changes only the dates, the codes and one header.
    test::SheetRows rows = xlsx_rows();
    const char* dates[] = {"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05", "2024-01-08"};
    for (size_t r = 1; r < rows.size(); ++r) {
        // dates[r - 1] because row 0 is the header.
        rows[r][2] = text_cell(dates[r - 1]);
        // The cash-in row has no code and stays empty. Row 3 is the 600519 buy; every other trade
        // row gets 000001 as text.
        if (!rows[r][0].text.empty()) rows[r][0] = text_cell(r == 3 ? "600519" : "000001");
    }
    // A different action header, which the xls case checks is mapped to Field::Action in column 4.
    rows[0][3] = text_cell("委托类别");
    return rows;
}

// One layout to read: how to write the file, then what the reader must report for layout, encoding
// and header line, whether dates are flagged as settlement dates, and one field whose header text
// and column the result must name.
struct LayoutCase {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> write;
    FileLayout layout;
    std::string encoding;
    // The 1-based line of the header row in the file.
    int header_line;
    bool settlement_date;
    Field checked_field;  // one field whose column the result names
    const char* checked_header;
    // 1-based: for example, 发生金额 is the 8th header in the GBK layout.
    int checked_column;
};

TEST(TradeRecordLayouts, EveryLayoutGivesTheSameRows) {
    const std::vector<LayoutCase> cases = {
        {"GBK tab with =\"...\"", "records.txt", [](const fs::path& p) { spit(p, gbk_tab_text()); },
         FileLayout::TabText, "GBK", 3, false, Field::NetCash, "发生金额", 8},
        {"UTF-8 BOM CSV", "records.csv", [](const fs::path& p) { spit(p, bom_csv_text()); }, FileLayout::CommaText,
         "UTF-8", 1, false, Field::NetCash, "清算金额", 8},
        {"space-aligned text", "records.txt", [](const fs::path& p) { spit(p, space_aligned_text()); },
         FileLayout::SpaceText, "UTF-8", 3, true, Field::CashBalance, "资金余额", 11},
        {"xlsx", "records.xlsx", [](const fs::path& p) { test::write_xlsx(p, xlsx_rows()); }, FileLayout::Xlsx, "", 1,
         false, Field::CashBalance, "资金本次余额", 11},
        {"xls", "records.xls", [](const fs::path& p) { test::write_xls(p, xls_rows()); }, FileLayout::Xls, "", 1, false,
         Field::Action, "委托类别", 4},
    };
    // Each case writes into its own temporary folder, so a file from one case never reaches the
    // next.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path path = dir.path() / c.file;
        c.write(path);
        const TradeFile file = read_trade_file(path.string());
        EXPECT_EQ(file.layout, c.layout);
        // The workbook layouts expect an empty encoding.
        EXPECT_EQ(file.encoding, c.encoding);
        EXPECT_EQ(file.header_line, c.header_line);
        EXPECT_THAT(described(file), ElementsAreArray(kExpected));
        for (const TradeRow& r : file.rows) EXPECT_EQ(r.settlement_date, c.settlement_date);
        EXPECT_EQ(file.rows[1].line, c.header_line + 2);
        // The written balances agree with the cash moved in every layout, so no breaks are
        // expected.
        EXPECT_THAT(balance_breaks(file.rows), ::testing::IsEmpty());
        const auto column = std::find_if(file.columns.begin(), file.columns.end(),
                                         [&](const FieldColumn& f) { return f.field == c.checked_field; });
        // ASSERT, so that the dereferences below never touch end().
        ASSERT_NE(column, file.columns.end());
        EXPECT_EQ(column->header, c.checked_header);
        EXPECT_EQ(column->column, c.checked_column);
    }
}

// ---- the real exports of one client, read in place --------------------------------------------

std::string real(const std::string& relative) {
    // DURAFIN_REAL_FIXTURES is a macro naming the folder of real files; the files are read where
    // they lie.
    return std::string(DURAFIN_REAL_FIXTURES) + "/broker/double-entry-generator/" + relative;
}

class TradeRecordRealFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails when that folder is absent, so the rest of the suite still runs
        // without it.
        if (!fs::is_directory(DURAFIN_REAL_FIXTURES))
            GTEST_SKIP() << "folder of real third-party files " << DURAFIN_REAL_FIXTURES << " is missing";
    }
};

// Reduces the breaks to their line numbers so that one matcher can compare them.
std::vector<int> break_lines(const std::vector<BalanceBreak>& breaks) {
    std::vector<int> lines;
    for (const BalanceBreak& b : breaks) lines.push_back(b.line);
    return lines;
}

// GBK text named .xls, every text cell and header wrapped, settlement dates, fee cells empty on
// transfers, one fee column written as text, and five breaks in its running cash balance.
TEST_F(TradeRecordRealFile, TabTextExportNamedXls) {
    // The name ends in .xls, yet the expected layout is tab text, so the layout has to come from
    // the content rather than the extension.
    const TradeFile file = read_trade_file(real("example-hxsec-records.xls"));
    EXPECT_EQ(file.layout, FileLayout::TabText);
    EXPECT_EQ(file.encoding, "GBK");
    ASSERT_EQ(file.rows.size(), 13u);
    EXPECT_EQ(file.rows.front().line, 2);
    EXPECT_EQ(file.rows.back().line, 14);
    EXPECT_EQ(*file.rows.back().cash_balance, 332.30);

    const TradeRow& transfer = file.rows[0];
    EXPECT_EQ(transfer.date, Date(2023, 2, 12));
    EXPECT_TRUE(transfer.settlement_date);
    EXPECT_EQ(transfer.kind, ActionKind::CashIn);
    EXPECT_EQ(transfer.code, "");
    EXPECT_FALSE(transfer.fees.stamp_tax);  // an empty fee cell is no fee, not a fee of 0
    EXPECT_EQ(*transfer.net_cash, 128000);

    const TradeRow& buy = file.rows[5];  // line 7: 510310, 经手费 written ="0.020"
    EXPECT_EQ(buy.line, 7);
    EXPECT_EQ(buy.kind, ActionKind::Buy);
    EXPECT_EQ(buy.code, "510310");
    EXPECT_EQ(*buy.price, 3.94);
    EXPECT_EQ(*buy.quantity, 100);
    EXPECT_EQ(*buy.net_cash, -394.02);
    // This row has only the one other fee, so its fee total equals it.
    EXPECT_EQ(*buy.fees.other, 0.02);
    EXPECT_EQ(*buy.fees.total, 0.02);
    EXPECT_EQ(buy.trade_id, "1145141147");
    EXPECT_EQ(buy.shareholder_code, "A114514114");
    EXPECT_EQ(buy.fund_account, "114514114514");
    EXPECT_EQ(buy.currency, "人民币");

    EXPECT_EQ(file.rows[2].kind, ActionKind::NoMoney);  // 指定交易
    EXPECT_EQ(file.rows[3].kind, ActionKind::Unknown);  // 融券回购: lending, for the user to decide
    EXPECT_EQ(file.rows[12].kind, ActionKind::Dividend);
    EXPECT_EQ(file.rows[11].kind, ActionKind::CashOut);

    const std::vector<BalanceBreak> breaks = balance_breaks(file.rows);
    // Each break is reported on the line whose written cash balance disagrees, and all five are
    // cash breaks.
    EXPECT_THAT(break_lines(breaks), ElementsAre(5, 8, 9, 13, 14));
    for (const BalanceBreak& b : breaks) EXPECT_EQ(b.kind, BalanceBreak::Kind::Cash);
    // The first break's numbers: the previous balance 130500 plus the change -126000.13 gives the
    // expected 4499.87, but the row says 1712.13.
    EXPECT_EQ(breaks[0].previous, 130500);
    EXPECT_EQ(breaks[0].change, -126000.13);
    EXPECT_EQ(breaks[0].expected, 4499.87);
    EXPECT_EQ(breaks[0].found, 1712.13);
}

// A real workbook: codes in number cells and text cells, numbers with binary noise, 买/卖,
// empty ids and balances that are all 0.
TEST_F(TradeRecordRealFile, XlsxExport) {
    const TradeFile file = read_trade_file(real("example-htsec-records.xlsx"));
    EXPECT_EQ(file.layout, FileLayout::Xlsx);
    ASSERT_EQ(file.rows.size(), 10u);
    std::vector<std::string> codes;
    for (const TradeRow& r : file.rows) codes.push_back(r.code);
    // Every code comes back as six characters with its leading zeros, whichever kind of cell held
    // it.
    EXPECT_THAT(codes, ElementsAre("519888", "513050", "159938", "159938", "113052", "113052", "072988", "072988",
                                   "002304", "002027"));
    EXPECT_EQ(file.rows[0].kind, ActionKind::Sell);
    EXPECT_EQ(file.rows[0].date, Date(2022, 1, 19));
    EXPECT_FALSE(file.rows[0].settlement_date);
    EXPECT_EQ(file.rows[1].date, Date(2022, 1, 12));  // file order kept, not date order
    EXPECT_EQ(*file.rows[1].net_cash, 16899.15);      // 16899.150000000001 in the cell
    EXPECT_EQ(*file.rows[2].price, 1.902);            // 1.9019999999999999 in the cell
    EXPECT_EQ(file.rows[2].kind, ActionKind::Buy);
    EXPECT_EQ(file.rows[2].shareholder_code, "1234567890");
    EXPECT_EQ(file.rows[0].shareholder_code, "A123456789");
    EXPECT_EQ(file.rows[0].trade_id, "");
    EXPECT_EQ(file.rows[0].contract_id, "");
    EXPECT_EQ(file.rows[3].line, 5);
    EXPECT_EQ(*file.rows[0].cash_balance, 0);
    // Balances written as 0 throughout give no breaks.
    EXPECT_THAT(balance_breaks(file.rows), ::testing::IsEmpty());
}

// ---- refusals ------------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    const char* file;
    std::string bytes;
    const char* message;  // what the error must say after the file's path
};

// A minimal six-column header: date, code, action, quantity, price and cash moved. Any cell after
// column 6 falls outside it.
const char* kHeader = "成交日期,证券代码,操作,成交数量,成交价格,发生金额\n";

TEST(TradeRecordRefusals, MalformedFilesNameTheirFault) {
    const std::vector<Refusal> cases = {
        {"header lacking code and price", "a.csv",
         "成交日期,证券名称,操作,成交数量,发生金额\n20240103,平安银行,买入,100,-1000\n",
         "第1行的表头缺少证券代码、成交价格列"},
        {"bad date", "a.csv",
         std::string(kHeader) + "20240103,000001,买入,100,10,-1000\n20241301,000001,买入,100,10,-1000\n",
         "第3行 第1列(成交日期): 日期无效: \"20241301\""},
        {"empty date", "a.csv", std::string(kHeader) + ",000001,买入,100,10,-1000\n",
         "第2行 第1列(成交日期): 日期为空"},
        {"a number that is not one", "a.csv", std::string(kHeader) + "20240103,000001,买入,100,10.5x,-1050\n",
         "第2行 第5列(成交价格): 不是数字: \"10.5x\""},
        {"misplaced thousands separator", "a.csv", std::string(kHeader) + "20240103,000001,买入,\"1,00\",10,-1000\n",
         "第2行 第4列(成交数量): 千位分隔不对: \"1,00\""},
        {"money below the cent", "a.csv", std::string(kHeader) + "20240103,000001,买入,100,10,-1000.005\n",
         "第2行 第6列(发生金额): 金额只能精确到分: \"-1000.005\""},
        {"more digits than a number holds", "a.csv",
         std::string(kHeader) + "20240103,000001,买入,100,10.12345678901234567,-1000\n",
         "第2行 第5列(成交价格): 数字超过15位有效数字"},
        {"a cell past the header", "a.csv", std::string(kHeader) + "20240103,000001,买入,100,10,-1000,,x\n",
         "第2行 第8列: 表头没有这一列，却有内容 \"x\""},
        {"no header", "a.txt", "历史成交\n2024年1月\n", "找不到表头"},
        {"neither UTF-8 nor GBK", "a.txt", std::string(kHeader) + "\xFF\xFE\xFF\n", "既不是UTF-8也不是GBK编码的文本"},
        {"stray value in aligned text joins the column before it", "a.txt",
         "成交日期  证券代码  操作  成交数量  成交价格\n20240103  000001    买入      100     10.00              x\n",
         "第2行 第5列(成交价格): 不是数字: \"10.00 x\""},
        {"corrupt xlsx", "a.xlsx", "PK\x03\x04 this is not a zip archive", "不是可读的xlsx文件"},
        {"corrupt xls", "a.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x'),
         "不是可读的xls文件"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path path = dir.path() / c.file;
        spit(path, c.bytes);
        // A read that succeeds is recorded as a failure. Each refusal must be a BrokerFileError
        // whose message contains the file's path prefix and the case's own message. Any other
        // exception type would escape and abort the test.
        try {
            read_trade_file(path.string());
            ADD_FAILURE() << "read without an error";
        } catch (const BrokerFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr("交割单文件 " + path.string() + ": "));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(TradeRecordRefusals, MissingFileAndBadWorkbookCell) {
    test::TempDir dir;
    const fs::path missing = dir.path() / "none.txt";
    // The inner catch checks the message and then rethrows, so EXPECT_THROW also confirms the
    // exception type.
    EXPECT_THROW(
        {
            try {
                read_trade_file(missing.string());
            } catch (const BrokerFileError& e) {
                EXPECT_THAT(e.what(), HasSubstr(missing.string() + ": 文件不存在"));
                throw;
            }
        },
        BrokerFileError);

    test::SheetRows rows = xlsx_rows();
    rows[3][2] = text_cell("2024-02-30");
    const fs::path book = dir.path() / "bad.xlsx";
    test::write_xlsx(book, rows);
    try {
        read_trade_file(book.string());
        ADD_FAILURE() << "read without an error";
    } catch (const BrokerFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("第4行 第3列(成交日期): 日期无效: \"2024-02-30\""));
    }
}

}  // namespace
}  // namespace durafin::broker
