// Figures as a person reads them and columns wide enough for them, on the demo book: money
// with separators and two decimals in the main window, the holdings editor and the fund
// windows; the editor's columns as wide as the widest value of their fields, whatever width
// was remembered; the statistics grid taking the window's height and sorting by a title.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/analysis/statistics_window.h"
#include "app/demo_main_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/management_window.h"
#include "app/ledger/holdings_editor.h"
#include "app/models/query_model.h"
#include "app/shell/main_window.h"
#include "app/widgets/column_widths.h"
#include "core/common/display.h"

namespace durafin::app {
namespace {

using ReadableFiguresTest = DemoMainWindowTest;

int column_of(const QAbstractItemModel& m, const QString& title) {
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.headerData(c, Qt::Horizontal).toString() == title) return c;
    ADD_FAILURE() << "no column " << title.toStdString();
    return 0;
}

// The texts of a grid's column, top to bottom.
std::vector<std::string> column_texts(const QAbstractItemModel& m, const QString& title) {
    std::vector<std::string> texts;
    const int c = column_of(m, title);
    for (int r = 0; r < m.rowCount(); ++r) texts.push_back(m.index(r, c).data().toString().toStdString());
    return texts;
}

// The text of the cell in the row whose column `key` holds `value`.
std::string cell(const QAbstractItemModel& m, const QString& key, const QString& value, const QString& title) {
    const int k = column_of(m, key), c = column_of(m, title);
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.index(r, k).data().toString() == value) return m.index(r, c).data().toString().toStdString();
    ADD_FAILURE() << "no row " << value.toStdString();
    return {};
}

TEST_F(ReadableFiguresTest, TheMainWindowsMoneyHasSeparatorsAndTwoDecimals) {
    main->set_display_choice(shell::DisplayChoice::ByAccount);
    const QAbstractItemModel& master = *main->findChild<QTableView*>("master")->model();
    EXPECT_EQ(cell(master, "券商代码", "zzc", "市值"), "1,360,550.60");
    main->set_display_choice(shell::DisplayChoice::ByCode);
    EXPECT_EQ(cell(master, "代码", "000333", "成本"), "107,518.12");
    EXPECT_EQ(cell(master, "代码", "000333", "当前价"), "76.88");
    EXPECT_EQ(cell(master, "代码", "000333", "比例"), "8.48");
    EXPECT_EQ(cell(master, "代码", "000333", "数量"), "1500");
}

TEST_F(ReadableFiguresTest, TheHoldingsEditorShowsRatesWithTwoDecimalsAndPricesAsTyped) {
    TForm2* editor = main->holdings_editor();
    editor->open_at({});
    const TableModel& m = editor->model();
    EXPECT_EQ(cell(m, "代码", "000333", "增值率"), "7.27");  // 7.2744755...
    EXPECT_EQ(cell(m, "代码", "000333", "价格2"), "76.88");
    EXPECT_EQ(cell(m, "代码", "000333", "价值2"), "115,320.00");
    EXPECT_EQ(cell(m, "代码", "000333", "数量"), "1500");
    // The edit box of a 32-bit price shows it as typed, without separators for money.
    const int row = [&] {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.record(r).text("CODE") == "000333") return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    EXPECT_EQ(m.index(row, column_of(m, "价值2")).data(Qt::EditRole).toString(), "115320");
    EXPECT_EQ(m.index(row, column_of(m, "价格2")).data(Qt::EditRole).toString(), "76.88");
    editor->close();
}

// Every column is at least as wide as the widest text its field can hold: a remembered
// narrower width, as an older program saved it, does not win when the window opens again.
TEST_F(ReadableFiguresTest, TheHoldingsEditorsColumnsHoldTheWidestValueOfTheirFields) {
    TForm2* editor = main->holdings_editor();
    editor->open_at({});
    QTableView* grid = editor->grid();
    const QFontMetrics metrics(grid->font());
    auto holds_widest = [&](const char* title, const QString& widest) {
        const int c = column_of(*grid->model(), title);
        EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(widest)) << title;
    };
    auto check = [&] {
        holds_widest("委托号", "00000000000");  // 11 bytes
        holds_widest("价值1", "-2,147,483,648.00");
        holds_widest("增值", "-2,147,483,648.00");
        holds_widest("增值率", "-99999.99");
        holds_widest("价格2", "99999.999");
        holds_widest("名称", "国国国国");           // 8 bytes: four Chinese characters
        holds_widest("数量", "-2,147,483,648.00");  // money on the cash rows
    };
    check();
    for (int c = 0; c < grid->model()->columnCount(); ++c) grid->setColumnWidth(c, 20);
    editor->close();  // remembers the narrow widths
    editor->open_at({});
    check();
    editor->close();
}

TEST_F(ReadableFiguresTest, TheFundWindowsShowMoneyWithSeparatorsAndUnitPricesWithFourDecimals) {
    main->findChild<QPushButton*>("fund")->click();
    Tform_fund* fund = main->fund_window();
    const TableModel& ledger = fund->model();
    const std::vector<std::string> input = column_texts(ledger, "投入金额");
    ASSERT_FALSE(input.empty());
    for (const std::string& text : input) {
        EXPECT_EQ(text.size() - text.find('.'), 3u) << text;  // two decimals
    }
    EXPECT_NE(std::find(input.begin(), input.end(), "150,000.00"), input.end());
    const std::vector<std::string> fund_value = column_texts(ledger, "折扣总值");
    EXPECT_NE(std::find(fund_value.begin(), fund_value.end(), "1,008,910.00"), fund_value.end());
    for (const std::string& text : column_texts(ledger, "基金价格"))
        EXPECT_EQ(text.size() - text.find('.'), 5u) << text;

    fund->findChild<QPushButton*>("management")->click();
    TForm_fundreport* w = fund->management_window();
    ASSERT_TRUE(w);
    const QAbstractItemModel& summary = *w->summary()->model();
    EXPECT_EQ(cell(summary, "代码", "zs", "投资数"), "425,000.00");
    // The address book shows every text whole, and each cell's tooltip gives it too.
    QTableView* addresses = w->findChild<QTableView*>("addresses");
    ASSERT_TRUE(addresses);
    const QAbstractItemModel& book = *addresses->model();
    const QFontMetrics metrics(addresses->font());
    ASSERT_GT(book.rowCount(), 0);
    for (int c = 0; c + 1 < book.columnCount(); ++c)  // the last column is the hidden row id
        for (int r = 0; r < book.rowCount(); ++r) {
            const QString text = book.index(r, c).data().toString();
            EXPECT_GE(addresses->columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
            EXPECT_EQ(book.index(r, c).data(Qt::ToolTipRole).toString(), text);
        }
    EXPECT_EQ(cell(book, "代码", "ls", "奖励比例"), "0.10");
    w->close();
    fund->close();
}

TEST_F(ReadableFiguresTest, TheStatisticsGridTakesTheExtraHeightAndSortsByATitleClick) {
    main->findChild<QPushButton*>("statistics")->click();
    auto* tj = main->findChild<TForm_tj*>();
    ASSERT_TRUE(tj);
    QTableView* grid = tj->grid();
    const int normal = grid->height();
    tj->resize(1000, 1000);
    QApplication::processEvents();
    EXPECT_GT(grid->height(), normal + 150);

    // Kind 0 by type: the money columns read as money, no text is cut, and a click on 市值
    // sorts by it.
    const QAbstractItemModel& m = *grid->model();
    for (const std::string& text : column_texts(m, "市值")) EXPECT_NE(text.find('.'), std::string::npos) << text;
    // The quantity of the cash and total rows is a sum of money.
    const std::vector<std::string> types = column_texts(m, "类型代码"), amounts = column_texts(m, "数量"),
                                   ratios = column_texts(m, "货币比率");
    for (size_t r = 0; r < types.size(); ++r) {
        if (types[r] != "xj" && types[r] != "zzc" && types[r] != "zzz") continue;
        EXPECT_EQ(amounts[r], show_money(tj->model().result().number(r, "数量"))) << types[r];
        EXPECT_EQ(ratios[r], show_quantity(tj->model().result().number(r, "货币比率"))) << types[r];
    }
    const QFontMetrics metrics(grid->font());
    for (int c = 0; c < m.columnCount(); ++c)
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString text = m.index(r, c).data().toString();
            EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
        }
    auto values = [&] {
        std::vector<double> shown;
        for (int r = 0; r < m.rowCount(); ++r)
            shown.push_back(tj->model().result().number(tj->model().source_row(r), "市值"));
        return shown;
    };
    const std::vector<double> before = values();
    ASSERT_FALSE(std::is_sorted(before.begin(), before.end()));  // the result's own order
    const int value = column_of(m, "市值");
    QHeaderView* titles = grid->horizontalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionViewportPosition(value) + 5, 5));
    const std::vector<double> sorted = values();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    tj->close();
}

// A name of digits and letters with Chinese characters paints wider than one of as many GBK
// bytes in Chinese only: the column is sized for the wider one, so neither is cut.
TEST(QueryModelWidths, TheWidestPaintedTextSizesTheColumn) {
    QueryModel model;
    model.set_result({{"名称"},
                      {{std::string("美的集团中国平安招商银行")},
                       {std::string("510300ETF510300ETF20国债")},
                       {std::string("中国")}}});
    QTableView grid;
    grid.setModel(&model);
    fit_columns(grid);
    const QFontMetrics metrics(grid.font());
    for (const char* name : {"美的集团中国平安招商银行", "510300ETF510300ETF20国债"})
        EXPECT_GE(grid.columnWidth(0), metrics.horizontalAdvance(QString::fromUtf8(name))) << name;
}

// The widths come from the widest texts of the whole result, not only of its first rows: a
// long name, a sum of money wider than the widest figure of its kind and a large loss far
// down a long result each fit their columns.
TEST(QueryModelWidths, TheWidestTextFarDownALongResultFitsItsColumn) {
    tables::QueryResult r{{"名称", "市值", "数量"}, {}};
    for (int i = 0; i < 2000; ++i) r.rows.push_back({std::string("中国"), 1000.5 + i, std::int64_t{i}});
    r.rows[1500][0] = std::string("510300ETF510300ETF20国债");
    r.rows[1200][1] = 12345678901234.5;  // wider than "-2,147,483,648.00"
    r.rows[1700][1] = -98765432109876.25;
    r.rows[1900][2] = std::int64_t{-123456789012345};
    QueryModel model;
    model.set_result(r);
    QTableView grid;
    grid.setModel(&model);
    fit_columns(grid);
    const QFontMetrics metrics(grid.font());
    for (int c = 0; c < model.columnCount(); ++c)
        for (int row : {0, 1200, 1500, 1700, 1900}) {
            const QString text = model.index(row, c).data().toString();
            EXPECT_GE(grid.columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
        }
}

}  // namespace
}  // namespace durafin::app
