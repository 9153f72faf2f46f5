// The yearly report window on the demo book, opened from the main window's menu: the report of
// the year for every account and for one, each with its tie line.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/report/year_report_window.h"
#include "core/report/yearly_report.h"

namespace durafin::app {
namespace {

class YearReportWindowTest : public DemoMainWindowTest {
protected:
    void SetUp() override {
        DemoMainWindowTest::SetUp();
        main->findChild<QAction*>("year_report")->trigger();
        window = main->findChild<TForm_year_report*>();
        ASSERT_NE(window, nullptr);
    }
    std::string shown_report() {
        window->findChild<QPushButton*>("calculate")->click();
        return window->text().toStdString();
    }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    TForm_year_report* window = nullptr;
};

TEST_F(YearReportWindowTest, ShowsEveryAccountAndTheTotalOrOneAccountAlone) {
    EXPECT_EQ(window->year_box()->value(), 2026);
    const std::string all = shown_report();
    EXPECT_NE(all.find("2026年度收益报告"), std::string::npos);
    const int accounts = count(all, "资金帐号: ");
    EXPECT_EQ(accounts + 1, window->account_list()->count()) << all;
    EXPECT_EQ(count(all, "核对: "), accounts + 1);  // one per account and the total's

    window->account_list()->setCurrentIndex(1);
    const std::string one = shown_report();
    EXPECT_EQ(count(one, "资金帐号: "), 1);
    const std::string chosen = window->account_list()->currentText().toStdString();
    EXPECT_NE(one.find("资金帐号: " + chosen.substr(chosen.find(';') + 1)), std::string::npos) << one;
}

TEST_F(YearReportWindowTest, AYearBeforeAnyValuationShowsTheMessage) {
    window->year_box()->setValue(2020);
    prompter.expect_message(report::kNoValuation);
    EXPECT_EQ(shown_report(), "");
}

}  // namespace
}  // namespace durafin::app
