// The corporate action window on the demo book (today 2026-12-12): the dividend of 600519
// registered on 2026-12-18 asks before it is applied; No leaves the row and the holdings.
#include <QAction>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/ledger/corporate_action_window.h"
#include "core/ledger/corporate_actions.h"

namespace durafin::app {
namespace {

using CorporateActionWindowTest = DemoMainWindowTest;

TEST_F(CorporateActionWindowTest, ADividendRegisteredAfterTodayAsksFirst) {
    main->findChild<QAction*>("bonus")->trigger();
    auto* w = main->findChild<TForm_sp*>();
    ASSERT_NE(w, nullptr);
    QTableView* grid = w->grid();
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 1).data().toString() == "600519") row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->model()->index(row, 0).data().toString(), "2026-12-18");
    grid->setCurrentIndex(grid->model()->index(row, 0));
    auto holdings = [&] {  // the quantities, cost prices and marks of the lots and cash rows
        std::string s;
        for (const tables::Record& r : main->session().db().select(tables::table_def("tr2"), tables::kNaturalOrder))
            if (r.text("CODE") == "600519" || r.text("CODE") == "xj")
                for (const char* field : {"AMT", "PRICE1", "NOTE"}) s += r.text(field) + "|";
        return s;
    };
    const std::string before = holdings();

    const std::string question = ledger::future_action_question(Date(2026, 12, 18));
    prompter.expect_question(question, false);
    w->findChild<QPushButton*>("apply")->click();
    EXPECT_EQ(holdings(), before);
    EXPECT_EQ(grid->model()->index(row, 7).data().toString(), "");  // 原有数: not applied

    prompter.expect_question(question, true);
    prompter.expect_message("1个记录中有,100股；处理成功！" + std::string(ledger::kGrossDividend));  // an A-share type
    w->findChild<QPushButton*>("apply")->click();
    EXPECT_NE(holdings(), before);
    EXPECT_EQ(grid->model()->index(row, 7).data().toString(), "100股");
    w->close();
}

}  // namespace
}  // namespace durafin::app
