// The broker import window on the demo book: a GBK trade record of the zszq account read
// with the column each field came from, previewed without writing, booked (the pending
// order confirmed), reconciled, and malformed records or rows refused with nothing written;
// a futures statement booked and checked against its own balance equation.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <fstream>

#include "app/broker/import_window.h"
#include "app/demo_main_window.h"
#include "app/shell/help_window.h"
#include "core/broker/trade_record.h"
#include "core/common/text.h"
#include "core/ledger/holdings.h"
#include "core/tables/rows.h"
#include "support/book.h"
#include "support/demo_trade_record.h"

namespace durafin::app {
namespace {

// Row 0 holds the header and the rest are records, one vector of cell strings each.
const std::vector<std::vector<std::string>>& kRecord = test::kDemoTradeRecord;
// The summary expected for the demo record. Both the import question and the counts label repeat
// it.
constexpr const char* kCounts = "新成交 2, 确认委托 1, 已记过 0, 资金变动 2, 未知业务 0";

// The record as a desktop client's GBK export: tabs, CRLF, every text cell ="...".
std::string gbk_record(size_t columns = 16) {
    std::string text;
    for (size_t r = 0; r < kRecord.size(); ++r) {
        for (size_t c = 0; c < columns; ++c) {
            // Only data rows in columns 4 to 12 are written bare. Every other cell, the whole
            // header included, is wrapped; for example 601318 in column 3 becomes ="601318".
            const bool number = r > 0 && c >= 4 && c <= 12;
            // Each cell, the last one too, is followed by a tab, so every line ends in a tab
            // before its CRLF.
            text += (number ? kRecord[r][c] : "=\"" + kRecord[r][c] + "\"") + "\t";
        }
        text += "\r\n";
    }
    // The whole UTF-8 text is converted to GBK in one step at the end.
    return utf8_to_gbk(text);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Replaces only the first occurrence. `from` must occur, or find gives npos and
    // std::string::replace throws std::out_of_range.
    return text.replace(text.find(from), from.size(), to);
}

class BrokerImportWindowTest : public DemoMainWindowTest {
protected:
    // Every test starts with the import window open and the zszq account 32150088 chosen.
    void SetUp() override {
        DemoMainWindowTest::SetUp();
        main->findChild<QAction*>("broker_import")->trigger();
        window = main->findChild<TForm_import*>();
        ASSERT_NE(window, nullptr);
        window->findChild<QComboBox*>("qsdm")->setCurrentText("zszq");
        window->findChild<QComboBox*>("zjzh")->setCurrentText("32150088");
    }
    // Writes the bytes as a file and reads it in the window, as typing its path does.
    void read(const std::string& bytes) {
        // Every call writes the same path, so each read overwrites the previous file.
        const std::string path = (dir.path() / "record.xls").string();
        // The temporary stream is closed and flushed at the end of this statement, before the
        // window opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        window->file_box()->setText(QString::fromStdString(path));
        click("read");
    }
    void click(const char* button) { window->findChild<QPushButton*>(button)->click(); }
    std::string cell(const char* grid, int row, int column) {
        QAbstractItemModel* m = window->grid(grid)->model();
        // Reads the display role of the cell as text.
        return m->index(row, column).data().toString().toStdString();
    }
    std::string title(const char* grid, int column) {
        return window->grid(grid)->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
    // The first `columns` cells of a grid row (all when 0).
    std::vector<std::string> row(const char* grid, int r, int columns = 0) {
        std::vector<std::string> out;
        const int n = columns ? columns : window->grid(grid)->model()->columnCount();
        for (int c = 0; c < n; ++c) out.push_back(cell(grid, r, c));
        return out;
    }
    int rows(const char* grid) { return window->grid(grid)->model()->rowCount(); }
    tables::Database& db() { return main->session().db(); }
    // The open rows of the pending order: its lot and its frozen funds while it waits.
    int pending_rows() {
        // Counts the No_PC rows whose WTH is the order number shown for the confirmed order. There
        // are 2 while it waits and 0 once the import confirms it.
        return static_cast<int>(
            tables::load_rows<tables::Tr2Row>(db(), "No_PC", {"\"WTH\" = ?", {std::string("26121109311")}}).size());
    }

    // Held as a QPointer, so it reads null if the window is deleted.
    QPointer<TForm_import> window;
};

TEST_F(BrokerImportWindowTest, PreviewWritesNothingImportConfirmsThePendingOrderAndTheBookAgrees) {
    EXPECT_EQ(window->windowTitle(), "导入交割单和对帐");
    read(gbk_record());
    ASSERT_TRUE(window->has_file());
    EXPECT_EQ(rows("rows"), 5);
    EXPECT_EQ(title("rows", 0), "行");
    // Each title names the booked field, the record's header it came from, and that header's
    // 1-based column.
    EXPECT_EQ(title("rows", 1), "日期 ← 成交日期 (第1列)");
    EXPECT_EQ(title("rows", 7), "发生金额 ← 发生金额 (第11列)");
    EXPECT_EQ(cell("rows", 1, 3), "601318");
    EXPECT_EQ(window->label("layout").toStdString(), "制表符分隔的文本, GBK, 表头在第1行, 5 条记录");

    // The dump taken before any preview or import. Comparing it afterwards shows that preview and
    // a declined import leave the ledger as it was.
    const std::string before = test::dump_tr2(db());
    click("preview");
    EXPECT_EQ(window->label("counts").toStdString(), std::string("预览 (未写入): ") + kCounts);
    ASSERT_EQ(rows("outcomes"), 5);
    EXPECT_EQ(cell("outcomes", 1, 6), "确认委托");
    EXPECT_EQ(cell("outcomes", 1, 7), "26121109311");
    EXPECT_EQ(test::dump_tr2(db()), before);
    // Preview leaves both open rows of the pending order in place.
    EXPECT_EQ(pending_rows(), 2);

    // Answered "no", the import writes nothing either.
    prompter.expect_question(std::string("把文件导入 zszq 32150088 吗？\n") + kCounts, false);
    click("import");
    EXPECT_EQ(test::dump_tr2(db()), before);

    prompter.expect_question(std::string("把文件导入 zszq 32150088 吗？\n") + kCounts, true);
    click("import");
    EXPECT_EQ(window->label("counts").toStdString(), std::string("已导入: ") + kCounts);
    EXPECT_EQ(pending_rows(), 0);
    // The cash row shows the balance after the import, the figure that reconciliation then finds
    // in agreement.
    EXPECT_DOUBLE_EQ(ledger::cash_row(db(), "zszq", "32150088")->amt, 118532.61);

    window->pages()->setCurrentIndex(1);
    click("reconcile");
    EXPECT_EQ(window->label("verdict"), "一致");
    EXPECT_EQ(rows("differences"), 0);
    EXPECT_EQ(row("balances", 0), (std::vector<std::string>{"资金余额", "118,532.61", "118,532.61", "一致"}));

    // The same file again books nothing; closing tells the main window to refresh.
    click("preview");
    EXPECT_EQ(window->label("counts").toStdString(),
              "预览 (未写入): 新成交 0, 确认委托 0, 已记过 5, 资金变动 0, 未知业务 0");
    // The spy must exist before close to catch the one changed signal.
    QSignalSpy changed(window.data(), &TForm_import::changed);
    window->close();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(BrokerImportWindowTest, BeforeImportReconcilingListsTheTradesTheBookLacks) {
    read(gbk_record());
    click("reconcile");
    EXPECT_EQ(window->label("verdict"), "有差异");
    ASSERT_GE(rows("differences"), 3);
    // The first difference is the file's row 3, a buy of 601318 that the book lacks before import.
    EXPECT_EQ(row("differences", 0, 6),
              (std::vector<std::string>{"文件有帐上无", "3", "2026-12-11", "601318", "买入", "2000"}));
    // The balance's fourth column shows a mismatch because nothing has been booked yet.
    EXPECT_EQ(cell("balances", 0, 3), "不符");

    click("help");
    auto* help = window->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    // The help window opens on the import page and shows non-empty text.
    EXPECT_EQ(help->source().fileName(), "broker_import.html");
    EXPECT_FALSE(help->toPlainText().trimmed().isEmpty());
}

TEST_F(BrokerImportWindowTest, AMalformedRecordOrARefusedRowShowsItsMessageAndWritesNothing) {
    const std::string before = test::dump_tr2(db());
    const std::string path = (dir.path() / "record.xls").string();
    struct Case {
        const char* name;
        std::string bytes;
        const char* names;  // what the message must name
    } cases[] = {
        {"bad date", replaced(gbk_record(), "20261212", "20261312"), "第4行"},
        {"not a number", replaced(gbk_record(), "27.350", "27.3x0"), "第4行"},
        {"no price column", replaced(gbk_record(), utf8_to_gbk("成交价格"), utf8_to_gbk("备注")), "成交价格"},
    };
    // Each case writes corrupted bytes, takes the exact message from the core reader, and expects
    // the window to show that same message and load nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the same path that the window reads next.
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string message;
        // If the reader does not throw, the message stays empty and the check that it names the
        // case fails.
        try {
            broker::read_trade_file(path);
        } catch (const broker::BrokerFileError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
        prompter.expect_message(message);
        read(c.bytes);
        // A refused file leaves no file loaded, so preview only asks for a file to be chosen
        // first.
        EXPECT_FALSE(window->has_file());
        EXPECT_EQ(rows("rows"), 0);
        prompter.expect_message("请先选择并读入交割单或结算单文件。");
        click("preview");
    }

    // A record without shareholder codes, and none chosen: the booking refuses its first trade.
    read(gbk_record(15));
    prompter.expect_message("第3行: 文件没有股东代码, 请指定股东代码");
    click("preview");
    prompter.expect_message("第3行: 文件没有股东代码, 请指定股东代码");
    click("import");
    // Neither attempt wrote outcomes or ledger rows.
    EXPECT_EQ(rows("outcomes"), 0);
    EXPECT_EQ(test::dump_tr2(db()), before);
}

TEST_F(BrokerImportWindowTest, AFuturesStatementIsBookedAsMarginOrdersAndReconciled) {
    // One new short of the demo's IF2612 futures in the yaqh account, and the statement's summary.
    read(
        "日期 Date：20261214\n"
        "资金状况  币种：人民币\n"
        "期初结存 Balance b/f：  58,760.00  期末结存 Balance c/f：  58,740.55\n"
        "出 入 金 Deposit/Withdrawal：  0.00  客户权益 Client Equity：  58,740.55\n"
        "平仓盈亏 Realized P/L：  0.00\n"
        "持仓盯市盈亏 MTM P/L：  0.00\n"
        "手 续 费 Commission：  19.45\n"
        "成交记录 Transaction Record\n"
        "-----------------------------\n"
        "|成交日期|合约|买/卖|投/保|成交价|手数|成交额|开平|手续费|平仓盈亏|成交序号|\n"
        "-----------------------------\n"
        "|20261214|IF2612|卖|保|3,890.000|50|194,500.00|开|19.45|0.00|5002|\n"
        "-----------------------------\n"
        "|共 1条| | | | |50|194,500.00| |19.45|0.00| |\n"
        "-----------------------------\n");
    ASSERT_TRUE(window->has_file());
    EXPECT_EQ(window->label("layout").toStdString(), "期货结算单, UTF-8, 日期 2026-12-14, 成交 1 笔");
    EXPECT_EQ(row("rows", 0), (std::vector<std::string>{"12", "2026-12-14", "卖", "开", "IF2612", "3890", "50", "19.45",
                                                        "0.00", "5002"}));
    // The futures account is chosen before import; the zszq selection made at setup would not fit
    // this statement.
    window->findChild<QComboBox*>("qsdm")->setCurrentText("yaqh");
    window->findChild<QComboBox*>("zjzh")->setCurrentText("80012345");
    const std::string counts = "新成交 1, 确认委托 0, 已记过 0, 资金变动 0, 未知业务 0";
    prompter.expect_question("把文件导入 yaqh 80012345 吗？\n" + counts, true);
    click("import");
    EXPECT_EQ(window->label("counts").toStdString(), "已导入: " + counts);
    click("reconcile");
    // The balance equation: 58,760.00 b/f + 0.00 deposits + 0.00 realized + 0.00 MTM − 19.45
    // commission = 58,740.55, equal to the c/f balance.
    EXPECT_TRUE(window->label("verdict").endsWith("结算单自身: 应为 58,740.55, 期末结存 58,740.55, 平衡"))
        << window->label("verdict").toStdString();
    // Row 2 of the balances grid names the contract traded.
    EXPECT_EQ(cell("balances", 2, 0), "IF2612");
}

}  // namespace
}  // namespace durafin::app
