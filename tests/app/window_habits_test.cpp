// Esc closes a window; a window comes back with its size, place and column widths.
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "app/widgets/column_widths.h"
#include "app/widgets/window_habits.h"

namespace durafin::app {
namespace {

// A window with one grid of three columns, as the program's windows are built.
std::unique_ptr<QWidget> make_window(QStandardItemModel& model, Remember what) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setObjectName("habits_test");
    auto* grid = new QTableView;
    grid->setObjectName("grid");
    grid->setModel(&model);
    (new QVBoxLayout(window.get()))->addWidget(grid);
    window->resize(300, 200);
    remember_layout(window.get(), what);
    close_on_escape(window.get());
    return window;
}

TEST(WindowHabits, EscClosesAndTheLayoutComesBack) {
    QStandardItemModel model(2, 3);
    {
        auto window = make_window(model, Remember::Everything);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->resize(420, 260);
        window->findChild<QTableView*>()->setColumnWidth(1, 177);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
    auto again = make_window(model, Remember::Everything);
    again->show();
    EXPECT_EQ(again->size(), QSize(420, 260));
    EXPECT_EQ(again->findChild<QTableView*>()->columnWidth(1), 177);

    again->close();
    auto fixed = make_window(model, Remember::ColumnsOnly);  // a window of documented size
    fixed->show();
    EXPECT_EQ(fixed->size(), QSize(300, 200));
    EXPECT_EQ(fixed->findChild<QTableView*>()->columnWidth(1), 177);
}

// A width remembered narrower than the widest text its column can hold gives way to it; a
// wider one stays.
TEST(WindowHabits, ARememberedColumnNarrowerThanItsValuesIsWidened) {
    QStandardItemModel model(2, 3);
    model.setHeaderData(1, Qt::Horizontal, QStringList{"-2,147,483,648.00"}, kWidestTextRole);
    {
        auto window = make_window(model, Remember::ColumnsOnly);
        window->show();
        window->findChild<QTableView*>()->setColumnWidth(1, 30);
        window->findChild<QTableView*>()->setColumnWidth(2, 250);
        window->close();
    }
    auto again = make_window(model, Remember::ColumnsOnly);
    again->show();
    auto* grid = again->findChild<QTableView*>();
    EXPECT_GE(grid->columnWidth(1), QFontMetrics(grid->font()).horizontalAdvance("-2,147,483,648.00"));
    EXPECT_EQ(grid->columnWidth(2), 250);
}

}  // namespace
}  // namespace durafin::app
