// Ctrl+C in a grid: the selected cells as tab-separated lines of the texts shown, with the
// titles first when whole rows are selected; in a grid built by the builders and in the
// program's own windows.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "app/analysis/statistics_window.h"
#include "app/demo_main_window.h"
#include "app/models/query_model.h"
#include "app/widgets/controls.h"
#include "app/widgets/grid_copy.h"

namespace durafin::app {
namespace {

// Presses Ctrl+C in `grid` of the active window `window` and gives the clipboard's text.
QString press_ctrl_c(QWidget* window, QTableView* grid) {
    QGuiApplication::clipboard()->setText("before");
    QApplication::setActiveWindow(window);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

TEST(GridCopy, CopiesTheSelectedCellsAsShownWithTitlesForWholeRows) {
    // Three rows of four columns; "备注" is hidden, one text holds a tab.
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels({"代码", "名称", "备注", "价格"});
    const char* cells[3][4] = {
        {"600036", "招商银行", "x", "41.85"}, {"000002", "万科A", "y", "6.95"}, {"510300", "300\tETF", "z", "4.215"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) model.setItem(r, c, new QStandardItem(QString::fromUtf8(cells[r][c])));
    QWidget window;
    QTableView* grid = grid_view("grid");
    grid->setModel(&model);
    grid->setColumnHidden(2, true);
    (new QVBoxLayout(&window))->addWidget(grid);
    window.show();
    QItemSelectionModel* selection = grid->selectionModel();
    auto cell = [&](int r, int c) { return model.index(r, c); };

    const struct {
        const char* what;
        std::function<void()> select;
        QString copied;
    } cases[] = {
        {"the current cell alone",
         [&] {
             grid->setCurrentIndex(cell(1, 1));
             selection->clearSelection();
         },
         "万科A"},
        {"a block of cells",
         [&] { selection->select(QItemSelection(cell(0, 0), cell(1, 1)), QItemSelectionModel::ClearAndSelect); },
         "600036\t招商银行\n000002\t万科A"},
        {"cells apart: the gaps stay empty",
         [&] {
             selection->select(cell(0, 0), QItemSelectionModel::ClearAndSelect);
             selection->select(cell(2, 3), QItemSelectionModel::Select);
         },
         "600036\t\n\t4.215"},
        {"whole rows: titles first, the hidden column left out, a tab in a text a blank",
         [&] {
             selection->select(cell(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             selection->select(cell(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
         },
         "代码\t名称\t价格\n600036\t招商银行\t41.85\n510300\t300 ETF\t4.215"},
    };
    for (const auto& c : cases) {
        c.select();
        EXPECT_EQ(press_ctrl_c(&window, grid), c.copied) << c.what;
    }
    // Columns come in the order the grid shows them.
    grid->horizontalHeader()->moveSection(3, 0);
    selection->select(QItemSelection(cell(1, 0), cell(1, 3)), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(press_ctrl_c(&window, grid), "价格\t代码\t名称\n6.95\t000002\t万科A");
}

using GridCopyInWindowsTest = DemoMainWindowTest;

TEST_F(GridCopyInWindowsTest, TheMainWindowAndTheStatisticsGridsCopyTheirRows) {
    auto* master = main->findChild<QTableView*>("master");
    QAbstractItemModel* m = master->model();
    master->setCurrentIndex(m->index(0, 0));
    QStringList row, titles;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!master->isColumnHidden(c)) {
            titles << m->headerData(c, Qt::Horizontal).toString();
            row << m->index(0, c).data().toString();
        }
    EXPECT_EQ(press_ctrl_c(main, master), titles.join('\t') + "\n" + row.join('\t'));
    EXPECT_EQ(main->session().account_name(), "示范帐户");  // Ctrl+C opened no copy window
    EXPECT_TRUE(main->isVisible());

    main->findChild<QPushButton*>("statistics")->click();
    auto* tj = main->findChild<TForm_tj*>();
    ASSERT_TRUE(tj);
    const QString copied = press_ctrl_c(tj, tj->grid());  // its last row is current
    const QStringList lines = copied.split('\n');
    ASSERT_EQ(lines.size(), 2) << copied.toStdString();
    EXPECT_EQ(lines[0].split('\t').first(), tj->model().headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ(lines[1].split('\t').first(), tj->model().index(tj->model().rowCount() - 1, 0).data().toString());
    tj->close();
}

}  // namespace
}  // namespace durafin::app
