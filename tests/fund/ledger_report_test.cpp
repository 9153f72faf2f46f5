// The fund ledger's report, checked against reviewed expected texts: 60 rows from the first
// row (two pages) and from the last row (the last page of 50).
#include <gtest/gtest.h>

#include "core/fund/fund_ledger.h"
#include "core/fund/ledger_report.h"
#include "support/book.h"
#include "support/expected_text.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

// Sixty rows of every kind: payments in and out, market gains and losses, a manager row,
// an account row, long names and notes.
std::vector<Fund2Row> sixty_rows() {
    std::vector<Fund2Row> rows;
    for (int i = 0; i < 60; ++i) {
        Fund2Row r;
        r.row_id = i + 1;
        r.dt = Date(2026, 1, 1).plus_days(i);
        const int kind = i % 5;
        r.pycode = kind == 0 ? kManagerCode : kind == 1 ? "zsan" : kind == 2 ? kMarketCode : kind == 3 ? "$2" : "lisi";
        r.name = kind == 2 ? "市场" : kind == 0 ? "管理人" : kind == 1 ? "张三丰" : "李四";
        r.xabc = kind == 1 ? "a" : kind == 4 ? "b1" : "";
        r.qsdm = kind == 3 ? "gtja" : "";
        r.zjzh = kind == 3 ? "10086551" : "";
        r.input = kind == 4 ? -1234.56 * i : 1000.75 * i;
        r.unit = kind == 4 ? -1067.07 * i : 980.4 * i;
        r.price = 1 + i * 0.0123;
        r.fund = 100000 + 2500.5 * i;
        r.note = i % 7 == 0 ? "第" + std::to_string(i) + "笔备注" : "";
        rows.push_back(r);
    }
    return rows;
}

void expect_lines(const std::vector<std::string>& actual, const std::string& file) {
    test::expect_lines(actual, "fund", file);
}

TEST(LedgerReport, FromTheFirstRowTwoPagesFromTheLastRowTheLastFifty) {
    const std::vector<Fund2Row> rows = sixty_rows();
    const DateTime at{Date(2026, 12, 13), 9, 5, 7};
    std::vector<Fund2Row> all = ledger_report_rows(rows, rows.front().row_id);
    EXPECT_EQ(all.size(), 60u);
    expect_lines(ledger_report_lines(all, at), "ledger_report_all.txt");
    std::vector<Fund2Row> last = ledger_report_rows(rows, rows.back().row_id);
    ASSERT_EQ(last.size(), 50u);
    EXPECT_EQ(last.front().row_id, 11);
    expect_lines(ledger_report_lines(last, at), "ledger_report_last.txt");
}

}  // namespace
}  // namespace durafin::fund
