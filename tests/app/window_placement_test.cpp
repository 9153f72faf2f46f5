// Windows where they belong and in Chinese: the login and main windows centred, the others
// beside the window that opened them and inside the screen, the order window at one place
// every time; Chinese column titles in every grid, 是/否 for yes/no fields, and grid editors
// that stop at their field's width.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/analysis/grouping_window.h"
#include "app/analysis/optimise_window.h"
#include "app/analysis/statistics_window.h"
#include "app/demo_main_window.h"
#include "app/ledger/corporate_action_window.h"
#include "app/marketdata/exchange_quote_window.h"
#include "core/tables/installation.h"

namespace durafin::app {
namespace {

QRect screen_area(const QWidget* w) { return w->screen()->availableGeometry(); }

// A window that fits lies inside the screen's area; one larger than the area starts at its
// top left corner (the offscreen screen of the tests is smaller than some windows).
void expect_on_screen(const QWidget* w) {
    const QRect area = screen_area(w), frame = w->frameGeometry();
    SCOPED_TRACE(w->objectName().toStdString());
    if (frame.width() <= area.width()) EXPECT_TRUE(frame.left() >= area.left() && frame.right() <= area.right());
    else EXPECT_EQ(frame.left(), area.left());
    if (frame.height() <= area.height()) EXPECT_TRUE(frame.top() >= area.top() && frame.bottom() <= area.bottom());
    else EXPECT_EQ(frame.top(), area.top());
}

// Centred where it fits, else at the area's side.
void expect_centred(const QWidget* w) {
    const QRect area = screen_area(w), frame = w->frameGeometry();
    SCOPED_TRACE(w->objectName().toStdString());
    if (frame.width() <= area.width()) EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 2);
    else EXPECT_EQ(frame.left(), area.left());
    if (frame.height() <= area.height()) EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 2);
    else EXPECT_EQ(frame.top(), area.top());
}

// The column titles of a grid that are a stored field's name rather than a caption:
// plain ASCII letters and digits ("Code", "HQZQDM", "S1").
QStringList raw_titles(const QTableView* grid) {
    static const QRegularExpression field_name("^[A-Za-z][A-Za-z0-9_]*$");
    QStringList raw;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        if (!grid->isColumnHidden(c) && field_name.match(title).hasMatch()) raw << title;
    }
    return raw;
}

QStringList titles(const QTableView* grid) {
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The texts of a grid's column under `title`.
QStringList column(const QTableView* grid, const QString& title) {
    const QAbstractItemModel* m = grid->model();
    QStringList values;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title)
            for (int r = 0; r < m->rowCount(); ++r) values << m->index(r, c).data().toString();
    return values;
}

using WindowPlacementTest = DemoMainWindowTest;

TEST(Placement, ANewWindowOpensBesideItsOpenerAndInsideTheScreen) {
    QWidget opener(nullptr, Qt::Window);
    opener.setGeometry(100, 80, 200, 100);
    opener.show();
    QWidget window(&opener, Qt::Window);
    window.resize(200, 100);
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), opener.frameGeometry().topLeft() + QPoint(40, 40));
    window.hide();
    window.move(10, 20);  // put somewhere by its own code: it stays there
    window.show();
    EXPECT_EQ(window.pos(), QPoint(10, 20));

    // An opener in the bottom right corner: the new window still fits on the screen.
    const QRect area = screen_area(&opener);
    opener.move(area.right() - 250, area.bottom() - 120);
    QWidget late(&opener, Qt::Window);
    late.resize(200, 100);
    late.show();
    EXPECT_TRUE(area.contains(late.frameGeometry())) << late.frameGeometry().bottom() << " " << area.bottom();
    // and a window shown again below the bottom edge comes back inside
    late.hide();
    late.move(area.left() + 10, area.bottom() + 50);
    late.show();
    EXPECT_TRUE(area.contains(late.frameGeometry()));
}

TEST_F(WindowPlacementTest, TheMainWindowIsCentredAndItsWindowsOpenInsideTheScreen) {
    expect_centred(main);
    main->findChild<QPushButton*>("statistics")->click();
    main->findChild<QAction*>("bonus")->trigger();
    main->findChild<QAction*>("speed_fund")->trigger();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != main) {
            ++windows;
            expect_on_screen(w);
        }
    EXPECT_GE(windows, 4);
}

// Under a window manager (run with "-platform xcb" on an X display) the window drifted down
// by its title bar's height at every opening.
TEST_F(WindowPlacementTest, TheOrderWindowOpensAtTheSamePlaceEveryTime) {
    main->set_display_choice(shell::DisplayChoice::ByCode);
    QRect first;
    for (int time = 0; time < 3; ++time) {
        main->findChild<QPushButton*>("order")->click();
        QTest::qWait(200);  // under a window manager: it has placed the window
        TForm_chuli* order = main->order_window();
        ASSERT_TRUE(order->isVisible());
        EXPECT_EQ(order->geometry().topLeft(), QPoint(120, 30)) << time;  // its own area
        if (time == 0) first = order->frameGeometry();
        EXPECT_EQ(order->frameGeometry(), first) << time;
        order->close();
        QTest::qWait(200);
    }
}

TEST_F(WindowPlacementTest, GridColumnsHaveChineseTitles) {
    main->findChild<QPushButton*>("optimise")->click();
    auto* optimise = main->findChild<TForm_yh1*>();
    ASSERT_NE(optimise, nullptr);
    optimise->findChild<QPushButton*>("grouping")->click();
    TForm_devide* grouping = optimise->grouping_window();
    ASSERT_TRUE(grouping->isVisible());
    QList<QTableView*> grids = grouping->findChildren<QTableView*>();
    ASSERT_EQ(grids.size(), 2);
    QStringList both = titles(grids[0]) + titles(grids[1]);
    both.sort();
    EXPECT_EQ(both.join(","), "代码,代码,名称,名称,类型名,类型码,类型码,组号,组号");

    main->findChild<QAction*>("exchange_quote_prices")->trigger();
    auto* exchange = main->findChild<ExchangeQuoteWindow*>();
    ASSERT_NE(exchange, nullptr);
    for (const char* name : {"shanghai", "shenzhen"}) {
        const QTableView* grid = exchange->findChild<QTableView*>(name);
        EXPECT_EQ(titles(grid).join(","), "代码,名称,最新价") << name;
    }
    EXPECT_EQ(exchange->findChild<QTableView*>("shenzhen")->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole),
              "HQZQDM");

    // Every grid of the windows the main window opens.
    main->findChild<QPushButton*>("statistics")->click();
    main->findChild<QAction*>("bonus")->trigger();
    main->findChild<QAction*>("speed_fund")->trigger();
    main->findChild<QAction*>("settings")->trigger();
    main->findChild<QPushButton*>("edit_holdings")->click();
    int grids_seen = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (const QTableView* grid : window->findChildren<QTableView*>()) {
            ++grids_seen;
            EXPECT_TRUE(raw_titles(grid).isEmpty())
                << window->objectName().toStdString() << "/" << grid->objectName().toStdString() << ": "
                << raw_titles(grid).join(",").toStdString();
        }
    }
    EXPECT_GE(grids_seen, 20);
}

TEST_F(WindowPlacementTest, YesNoFieldsShowAndTakeShiAndFou) {
    main->findChild<QAction*>("settings")->trigger();
    TForm_set* settings = main->settings_window();
    QTableView* types = settings->grid("lx");
    const QStringList oversell = column(types, "可卖空");
    ASSERT_FALSE(oversell.isEmpty());
    EXPECT_TRUE(oversell.contains("是"));
    EXPECT_TRUE(oversell.contains("否"));
    for (const QString& v : oversell) EXPECT_TRUE(v == "是" || v == "否") << v.toStdString();
    QTableView* currencies = settings->grid("bi");
    const QStringList settlement = column(currencies, "结算货币");
    EXPECT_EQ(settlement.count("是"), 1);
    EXPECT_EQ(settlement.count("否"), settlement.size() - 1);

    // The editor of a yes/no cell is a choice of 是 and 否; what is chosen is stored.
    int at = 0;
    while (types->model()->headerData(at, Qt::Horizontal).toString() != "可卖空") ++at;
    const int row = static_cast<int>(oversell.indexOf("否"));
    const QModelIndex cell = types->model()->index(row, at);
    std::unique_ptr<QWidget> editor(types->itemDelegate()->createEditor(types->viewport(), {}, cell));
    auto* choice = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0) + choice->itemText(1), "是否");
    types->itemDelegate()->setEditorData(choice, cell);
    EXPECT_EQ(choice->currentText(), "否");
    choice->setCurrentText("是");
    types->itemDelegate()->setModelData(choice, types->model(), cell);
    EXPECT_EQ(cell.data().toString(), "是");
    types->setCurrentIndex(types->model()->index(row == 0 ? 1 : 0, 0));  // leaving the row writes it
    const std::string lx = types->model()->index(row, 0).data().toString().toStdString();
    const auto stored = main->session().db().select(tables::table_def("lx"), "", {"\"Lx\" = ?", {lx}});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].integer("Oversell"), 1);
}

TEST_F(WindowPlacementTest, GridEditorsStopAtTheFieldWidth) {
    main->findChild<QAction*>("settings")->trigger();
    QTableView* brokers = main->settings_window()->grid("qs");
    ASSERT_GT(brokers->model()->rowCount(), 0);
    const std::pair<int, int> widths[] = {{0, 4}, {1, 6}};  // 券商代码, 券商
    for (const auto& [col, width] : widths) {
        std::unique_ptr<QWidget> editor(
            brokers->itemDelegate()->createEditor(brokers->viewport(), {}, brokers->model()->index(0, col)));
        auto* box = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->maxLength(), width);
        box->setText("1234567890");
        EXPECT_EQ(box->text().size(), width);
    }
}

}  // namespace
}  // namespace durafin::app
