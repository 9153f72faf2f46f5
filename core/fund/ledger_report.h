// The fund ledger's printed report ("资金进出报告"): from a chosen row to the end, pages of
// 50 rows with their headers; from the last row, the last page of 50.
#pragma once

#include <string>
#include <vector>

#include "core/common/dates.h"
#include "core/tables/rows.h"

namespace durafin::fund {

inline constexpr const char* kLedgerReportQuestion =
    "本操作自选定记录往下打印资金进出记录,唯选最下面的记录将打印一页最新内容。继续吗？";

// The rows the report prints when it starts at this row: to the end, or, from the last
// row, the 50 rows that end the ledger.
std::vector<tables::Fund2Row> ledger_report_rows(const std::vector<tables::Fund2Row>& rows, std::int64_t from);

// The report's lines, stamped `printed_at`.
std::vector<std::string> ledger_report_lines(const std::vector<tables::Fund2Row>& rows, const DateTime& printed_at);

}  // namespace durafin::fund
