// The cash entry window on the demo book: it opens on the investor's newest record with the
// broker account of the holdings, withdraws all the money through "所有资金" (the processing
// gives the new row a serial), and stays open when the account has no cash row.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/fund/in_out_window.h"
#include "core/common/display.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/management.h"
#include "core/ledger/holdings.h"
#include "core/tables/rows.h"

namespace durafin::app {
namespace {

using InOutWindowTest = DemoMainWindowTest;

TEST_F(InOutWindowTest, AllTheMoneyOutIsRecordedSettledAndTakenFromTheCash) {
    shell::Session& s = main->session();
    TForm_in_out window(s, "zs", 0);
    EXPECT_EQ(window.windowTitle(), "注:进出资数据输入窗口");
    EXPECT_EQ(window.edit("name")->text(), "张三");
    EXPECT_EQ(window.figure("maturity"), window.figure("current"));
    const double cash_before = ledger::cash_row(s.db(), "gtja", "10086551")->amt;

    window.findChild<QRadioButton*>("all")->click();
    const double amount = window.edit("amount")->text().toDouble();
    EXPECT_LT(amount, 0);
    EXPECT_EQ(window.figure("maturity").toStdString(), show_money(-amount));  // money reads "12,345.00"
    QSignalSpy recorded(&window, &TForm_in_out::recorded);
    prompter.expect_question(fund::kCashQuestion, true);
    prompter.expect_message(fund::kWithdrawalAdded);
    prompter.expect_message("撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！");
    window.findChild<QPushButton*>("confirm")->click();
    ASSERT_EQ(recorded.count(), 1);
    EXPECT_TRUE(recorded.at(0).at(1).toBool());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(ledger::cash_row(s.db(), "gtja", "10086551")->amt, cash_before + amount);

    // Under "下面含所有记录" the new withdrawal shows with its serial.
    const std::int64_t id = recorded.at(0).at(0).toLongLong();
    const tables::QueryResult detail = fund::investor_detail(s.db(), fund::Display::AllRows, "zs");
    const tables::Fund2Row row = tables::Fund2Row::from_record(*s.db().read(tables::Fund2Row::def(), id));
    EXPECT_GT(row.czxh, 0);
    EXPECT_EQ(detail.number(detail.rows.size() - 1, "czxh"), row.czxh);
}

TEST_F(InOutWindowTest, AnAccountWithoutCashKeepsTheWindowOpen) {
    shell::Session& s = main->session();
    TForm_in_out window(s, "ls", 0);
    const int rows = s.db().count(tables::Fund2Row::def());
    window.edit("amount")->setText("100");
    window.findChild<QComboBox*>("zjzh")->setEditable(true);
    window.findChild<QComboBox*>("zjzh")->setEditText("nowhere");
    prompter.expect_message(fund::kCashEntryNoCashRow);
    window.findChild<QPushButton*>("confirm")->click();
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(s.db().count(tables::Fund2Row::def()), rows);
}

}  // namespace
}  // namespace durafin::app
