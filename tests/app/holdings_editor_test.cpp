// The holdings editor on a demo installation, opened from the main window: the
// recalculation and its total labels, the open and closed views, editing written when the
// row is left and seen by the main window after closing, copied rows, the text report to a
// file and to a printer, and the new fund account window.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "app/demo_main_window.h"
#include "app/ledger/holdings_editor.h"
#include "app/reference/new_fund_account_window.h"
#include "app/shell/help_window.h"
#include "app/shell/main_window.h"
#include "core/common/numbers.h"
#include "core/ledger/holdings_report.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"
#include "render/line_printer.h"
#include "support/temp_dir.h"

namespace durafin::app {
namespace {

namespace fs = std::filesystem;
using ledger::EditorView;
using tables::Tr2Row;

class HoldingsEditorTest : public DemoMainWindowTest {
protected:
    void SetUp() override {
        DemoMainWindowTest::SetUp();
        editor = main->holdings_editor();
    }

    template <class W = QPushButton>
    W* child(const char* name) {
        return editor->findChild<W*>(name);
    }
    std::string label(const char* name) { return child<QLabel>(name)->text().toStdString(); }

    // The grid's cell of the row and the column with this title.
    static int column_of(const QAbstractItemModel& m, const char* title) {
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.headerData(c, Qt::Horizontal).toString() == title) return c;
        ADD_FAILURE() << "no column " << title;
        return 0;
    }
    std::string cell(int row, const char* title) {
        const TableModel& m = editor->model();
        return m.index(row, column_of(m, title)).data().toString().toStdString();
    }
    int row_of(const char* code) {
        for (int r = 0; r < editor->model().rowCount(); ++r)
            if (cell(r, "代码") == code) return r;
        ADD_FAILURE() << "no row " << code;
        return 0;
    }
    int current_row() { return editor->grid()->currentIndex().row(); }

    // The main window's upper list on a security, then "持仓编辑".
    void edit_from_main(const std::string& code) {
        auto* master = main->findChild<QTableView*>("master");
        for (int r = 0; r < master->model()->rowCount(); ++r)
            if (master->model()->index(r, 0).data().toString().toStdString() == code)
                master->setCurrentIndex(master->model()->index(r, 0));
        main->findChild<QPushButton*>("edit_holdings")->click();
    }

    std::vector<Tr2Row> stored(const std::string& code) {
        return tables::load_rows<Tr2Row>(main->session().db(), "No_PC", {"\"CODE\" = ?", {code}});
    }

    TForm2* editor = nullptr;
};

TEST_F(HoldingsEditorTest, DeleteAsksNamingTheRowAndNoKeepsIt) {
    edit_from_main("600036");
    const int rows = editor->model().rowCount();
    const std::string question = "删除这个记录吗？\n10086551 600036 招商银行 3000 2025-01-20";
    prompter.expect_default_no_question(question, false);
    child("delete_row")->click();
    EXPECT_EQ(editor->model().rowCount(), rows);
    EXPECT_EQ(stored("600036").size(), 1u);
    EXPECT_EQ(cell(current_row(), "代码"), "600036");

    prompter.expect_default_no_question(question, true);
    child("delete_row")->click();
    EXPECT_TRUE(stored("600036").empty());
    EXPECT_EQ(editor->model().rowCount(), rows - 1);
}

TEST_F(HoldingsEditorTest, OpensOnTheMainWindowsRowRecalculatedAndSwitchesToTheClosedRows) {
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    // Until the first recalculation the labels show the stored total rows.
    EXPECT_EQ(label("zzc"), "市价总值=136.06万");
    EXPECT_EQ(label("zzz"), "折扣总值=115.06万");

    edit_from_main("600519");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(
        editor->windowTitle(),
        "手工编辑窗口--持仓平仓文件编辑及操作         注意: 修改一记录后,光标换行方能保证修改有效！其他编辑窗口类似");
    EXPECT_EQ(label("zzc"), "市值=136.06万");
    EXPECT_EQ(label("zzz"), "折扣总值=115.06万");
    EXPECT_EQ(cell(current_row(), "代码"), "600519");
    EXPECT_EQ(cell(current_row(), "券商码"), "gtja");

    std::vector<std::string> titles;
    for (int c = 0; c < editor->model().columnCount(); ++c)
        titles.push_back(editor->model().headerData(c, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "委托号", "券商码",   "券商",   "资金帐号", "股东代码", "类型码", "代码",  "名称",  "多/空",
                          "数量",   "货币比率", "价格1",  "日期1",    "价格2",    "日期2",  "价值1", "价值2", "手续费",
                          "印花税", "增值",     "增值率", "投资比例", "折扣率",   "类型名", "注释"}));
    auto* box = editor->findChild<QGroupBox*>();
    EXPECT_EQ(box->title(), "持仓文件");
    EXPECT_EQ(cell(editor->model().rowCount() - 1, "代码"), "zzz");  // the totals come last
    EXPECT_TRUE(child("set_prices")->isEnabled());
    child("help")->click();
    auto* help = editor->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->source().path().endsWith("/mystocks.html"));
    delete help;

    child<QRadioButton>("show_closed")->click();
    EXPECT_EQ(editor->view(), EditorView::Closed);
    EXPECT_EQ(box->title(), "平仓文件");
    EXPECT_FALSE(child("up_calc")->isEnabled());
    EXPECT_FALSE(child("set_prices")->isEnabled());
    ASSERT_EQ(editor->model().rowCount(), 6);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(cell(r, "委托号").substr(0, 1), "P") << r;
    EXPECT_EQ(current_row(), 5);

    // The recalculation works on the open rows: it switches back.
    child<QRadioButton>("show_holdings")->click();
    EXPECT_TRUE(child("up_calc")->isEnabled());
    child<QRadioButton>("show_closed")->click();
    editor->up_calc();
    EXPECT_EQ(editor->view(), EditorView::Holdings);
    EXPECT_TRUE(child<QRadioButton>("show_holdings")->isChecked());
}

// Money shows two decimals. An edit of a row that another program changed while it was
// being edited is refused when the row is left: the other program's values stand and show.
TEST_F(HoldingsEditorTest, MoneyHasTwoDecimalsAndAnEditOfARowChangedElsewhereIsRefused) {
    edit_from_main("000858");
    int row = current_row();
    EXPECT_EQ(cell(row, "手续费"), "166.32");
    EXPECT_EQ(cell(row, "印花税"), "110.88");
    EXPECT_EQ(cell(row, "数量"), "800");
    QModelIndex note = editor->model().index(row, column_of(editor->model(), "注释"));
    ASSERT_TRUE(editor->model().setData(note, "mine"));
    {
        SQLite::Database other((dir.path() / "demo" / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE tr2 SET PRICE2 = 125 WHERE CODE = '000858'");
    }
    prompter.expect_message("此记录已被其他操作修改，请刷新后重做。");
    editor->grid()->setCurrentIndex(editor->model().index(row + 1, 0));
    EXPECT_EQ(stored("000858").at(0).note, "");
    EXPECT_DOUBLE_EQ(stored("000858").at(0).price2, 125);
    EXPECT_EQ(cell(row, "价格2"), "125");
    EXPECT_EQ(cell(row, "注释"), "");
}

TEST_F(HoldingsEditorTest, NumbersShowByTheirKindAndTooLongTextIsRefused) {
    edit_from_main("000858");
    int row = current_row();
    auto at = [&](const char* title) { return editor->model().index(row, column_of(editor->model(), title)); };
    EXPECT_EQ(cell(row, "价值1"), "110,880.01");  // money: two decimals and thousands
    ASSERT_TRUE(editor->model().setData(at("价格1"), "11.24"));
    ASSERT_TRUE(editor->model().setData(at("增值"), "1,000"));  // typed as shown
    prompter.expect_message("股东代码最多10个字符(汉字占两个): \"A123456789012\"太长");
    EXPECT_FALSE(editor->model().setData(at("股东代码"), "A123456789012"));
    // a quantity that no recalculation could value at its price is refused as typed
    prompter.expect_message("表tr2.dbf第" + std::to_string(stored("000858").at(0).row_id) +
                            "号记录的数量AMT×PRICE1超出数值范围: 1e+38×11.24");
    EXPECT_FALSE(editor->model().setData(at("数量"), "1e38"));
    editor->grid()->setCurrentIndex(editor->model().index(row + 1, 0));
    const Tr2Row r = stored("000858").at(0);
    EXPECT_DOUBLE_EQ(r.price1, 11.24);
    EXPECT_DOUBLE_EQ(r.income, 1000);
    EXPECT_EQ(r.gddm, "0098127745");
    EXPECT_EQ(cell(row, "增值"), "1,000.00");
    // a price stored from a 32-bit value shows as typed
    {
        SQLite::Database other((dir.path() / "demo" / tables::kAccountFile).string(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE tr2 SET PRICE2 = " + general_format(static_cast<double>(11.24f)) +
                   ", BIRATE = " + general_format(static_cast<double>(7.1f)) + " WHERE CODE = '000858'");
    }
    editor->open_at({});
    row = row_of("000858");
    EXPECT_EQ(cell(row, "价格2"), "11.24");
    EXPECT_EQ(cell(row, "货币比率"), "7.1");
}

TEST_F(HoldingsEditorTest, AnEditIsWrittenWhenTheRowIsLeftAndTheMainWindowSeesItAfterClosing) {
    edit_from_main("000858");
    int row = current_row();
    ASSERT_EQ(cell(row, "代码"), "000858");
    QModelIndex price2 = editor->model().index(row, column_of(editor->model(), "价格2"));
    ASSERT_TRUE(editor->model().setData(price2, "130"));
    EXPECT_DOUBLE_EQ(stored("000858").at(0).price2, 121.3);  // still in the row
    editor->grid()->setCurrentIndex(editor->model().index(row + 1, 0));
    EXPECT_DOUBLE_EQ(stored("000858").at(0).price2, 130);

    // Closing recalculates; the main window's lists show the new value.
    child("close")->click();
    EXPECT_FALSE(editor->isVisible());
    const tables::QueryResult& master = main->holdings_view().master();
    bool seen = false;
    for (size_t r = 0; r < master.rows.size(); ++r) {
        if (master.text(r, "CODE") != "000858") continue;
        EXPECT_DOUBLE_EQ(master.number(r, "市值"), 104000);  // 800 x 130
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST_F(HoldingsEditorTest, CopyAppendsTheRowWithItsValuesFromQuantityAndPrices) {
    edit_from_main("000858");
    int rows = editor->model().rowCount();
    child("copy_row")->click();
    EXPECT_EQ(editor->model().rowCount(), rows + 1);
    EXPECT_EQ(cell(current_row(), "代码"), "000858");
    EXPECT_EQ(editor->grid()->currentIndex().column(), 0);  // the order number
    std::vector<Tr2Row> copies = stored("000858");
    ASSERT_EQ(copies.size(), 2u);
    const Tr2Row& copy = copies[0].row_id > copies[1].row_id ? copies[0] : copies[1];
    EXPECT_DOUBLE_EQ(copy.amt, 800);
    EXPECT_DOUBLE_EQ(copy.cost1, 800 * 138.6);
    EXPECT_DOUBLE_EQ(copy.cost2, 800 * 121.3);
    EXPECT_EQ(copy.gddm, "0098127745");
}

TEST_F(HoldingsEditorTest, ReportGoesToTheChosenFileOrToThePrinter) {
    edit_from_main("600519");
    QString suggested;
    const fs::path file = dir.path() / "holdings.txt";
    editor->choose_report_file = [&](const QString& offered) {
        suggested = offered;
        return QString::fromStdString(file.string());
    };
    prompter.expect_question(ledger::kReportHoldingsQuestion, true);
    prompter.expect_question(ledger::kReportToPrinterQuestion, false);
    child("print_report")->click();
    EXPECT_EQ(suggested.toStdString(), (main->session().data_dir() / "report" / "hold2026-12-12.txt").string());

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One page: a blank line, the title, a blank line, the page line, rule, heading, rule,
    // one line per open row (the pending order's two rows and the two total rows marked "*"), the closing rule.
    const int rows = editor->model().rowCount();
    ASSERT_EQ(lines.size(), static_cast<size_t>(7 + rows + 1));
    EXPECT_NE(lines[1].find("持仓报告"), std::string::npos);
    EXPECT_NE(lines[3].find("第1页， 共1页"), std::string::npos);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("*", 0) == 0; }), 4);

    // To the printer: the same lines, here printed into a PDF.
    const fs::path pdf = dir.path() / "holdings.pdf";
    int printed = 0;
    editor->print_report = [&](const std::vector<std::string>& text) {
        printed = static_cast<int>(text.size());
        render::write_pdf(pdf, text);
    };
    prompter.expect_question(ledger::kReportHoldingsQuestion, true);
    prompter.expect_question(ledger::kReportToPrinterQuestion, true);
    child("print_report")->click();
    EXPECT_EQ(printed, static_cast<int>(lines.size()));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);

    // Answering No to the first question writes nothing.
    fs::remove(file);
    prompter.expect_question(ledger::kReportHoldingsQuestion, false);
    child("print_report")->click();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(HoldingsEditorTest, NewFundAccountIsCreatedOnceAndShownInTheGrid) {
    edit_from_main("600519");
    child("new_fund_account")->click();
    auto* window = editor->findChild<TForm_xjzh*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "新建资金帐户");
    auto* brokers = window->findChild<QComboBox*>("broker_list");
    int htzq = brokers->findText("htzq");
    ASSERT_GE(htzq, 0);
    brokers->setCurrentIndex(htzq);
    emit brokers->activated(htzq);
    EXPECT_EQ(window->findChild<QLineEdit*>("qsdm")->text(), "htzq");
    EXPECT_EQ(window->findChild<QLineEdit*>("qs")->text(), "海通");
    EXPECT_EQ(window->findChild<QLineEdit*>("cash")->text(), "0");
    window->findChild<QLineEdit*>("cash")->setText("5000");
    auto* currency_box = window->findChild<QComboBox*>("currency");
    currency_box->setCurrentIndex(currency_box->findData("usd"));
    window->findChild<QLineEdit*>("zjzh")->setText("555012345678");  // 12 digits: the box stops at the field's 8
    EXPECT_EQ(window->findChild<QLineEdit*>("zjzh")->text(), "55501234");
    window->findChild<QLineEdit*>("zjzh")->setText("招商帐户号");  // 5 characters, 10 bytes
    prompter.expect_message("资金帐号最多8个字符(汉字占两个): \"招商帐户号\"太长");
    window->findChild<QPushButton*>("ok")->click();
    EXPECT_TRUE(stored("xj").size() == 5u) << "nothing written";
    currency_box->setCurrentIndex(-1);
    window->findChild<QLineEdit*>("zjzh")->setText("55501234");
    auto* currency = window->findChild<QComboBox*>("currency");
    EXPECT_EQ(currency->currentIndex(), -1);

    prompter.expect_message("货币没有选好,退出重来!");
    window->findChild<QPushButton*>("ok")->click();
    currency->setCurrentIndex(currency->findData("usd"));
    prompter.expect_message("资金帐户建立成功。");
    window->findChild<QPushButton*>("ok")->click();

    int row = -1;
    for (int r = 0; r < editor->model().rowCount(); ++r)
        if (cell(r, "资金帐号") == "55501234") row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, "代码"), "xj");
    EXPECT_EQ(cell(row, "数量"), "5,000.00");                              // a cash row's quantity is money
    EXPECT_NEAR(editor->model().record(row).number("BIRATE"), 7.1, 1e-6);  // the dollar's rate

    prompter.expect_message("资金帐户已经存在，放弃建立。");
    window->findChild<QPushButton*>("ok")->click();
    window->close();
}

// The grid reads the rows it shows a block at a time: on a book of thousands of rows it
// lists every row in holdings order, opens on a row far down and sorts all the rows, the
// current row staying on its record.
TEST_F(HoldingsEditorTest, AGridOfThousandsOfRowsListsOpensAndSortsEveryRow) {
    tables::Database& db = main->session().db();
    Tr2Row lot = stored("000858").at(0);
    db.command([&] {
        for (int i = 0; i < 3000; ++i) {
            Tr2Row r = lot;
            r.row_id = 0;
            r.code = std::to_string(700000 + (i * 7919) % 3000);  // not in row id order
            r.amt = 100 + i;
            tables::save_row(db, r);
        }
    });
    editor->open_at({lot.qsdm, lot.zjzh, lot.gddm, "702500", "600"});
    const TableModel& m = editor->model();
    const auto walk = tables::load_rows<Tr2Row>(db, "No_PC");
    ASSERT_EQ(m.rowCount(), static_cast<int>(walk.size()));
    for (int r = 0; r < m.rowCount(); ++r) {
        ASSERT_EQ(m.row_id(r), walk[static_cast<size_t>(r)].row_id) << r;
        ASSERT_EQ(cell(r, "代码"), walk[static_cast<size_t>(r)].code) << r;
    }
    EXPECT_EQ(cell(current_row(), "代码"), "702500");
    const std::int64_t current = m.row_id(current_row());

    editor->model().sort(column_of(m, "数量"), Qt::DescendingOrder);
    std::vector<double> amounts;
    for (int r = 0; r < m.rowCount(); ++r) amounts.push_back(m.record(r).number("AMT"));
    EXPECT_TRUE(std::is_sorted(amounts.rbegin(), amounts.rend()));
    EXPECT_EQ(m.row_id(current_row()), current);
    editor->model().reload();  // the table's own order again
    EXPECT_EQ(m.row_id(0), walk[0].row_id);
}

}  // namespace
}  // namespace durafin::app
