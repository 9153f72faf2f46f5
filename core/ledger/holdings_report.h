// The holdings editor's text report: the main fields of the open rows ("持仓报告") or of the
// closed rows ("平仓报告") as pages of fixed-width lines, columns counted in GBK bytes.
// The window prints the lines or saves them; the CLI saves them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/ledger/holdings_edit.h"

namespace durafin::ledger {

// The questions asked before a report: the confirmation of the view, then where it goes.
inline constexpr const char* kReportHoldingsQuestion =
    "本操作将根据显示选择打印报告,现在打印全部持仓记录的主要数据，继续吗？";
inline constexpr const char* kReportClosedQuestion =
    "本操作将根据显示选择打印报告,现在选择的是平仓记录主要数据(不含数量为负的记录)打印，本操作从光标指定记录往下打印,"
    "唯选最下面的记录将打印一页最新内容。继续吗？";
inline constexpr const char* kReportToPrinterQuestion = "打印到打印机(按Yes)还是文件中(按No)？";
const char* report_question(EditorView view);

inline constexpr int kReportPageRows = 50;

// The rows a report shows. Holdings view: every open row in holdings order. Closed view:
// from `current_row` (a row id; none = the last row, where the view opens) to the end,
// rows with a negative quantity left out; from the last row it first moves back until 49
// rows with a quantity of at least 0 lie before it, so that it shows the latest page.
// A `current_row` that is not a closed row throws std::invalid_argument.
std::vector<tables::Tr2Row> report_rows(tables::Database& db, EditorView view,
                                        std::optional<std::int64_t> current_row = std::nullopt);

// The report's lines: pages of 50 rows, each page with its header, stamped `printed_at`.
std::vector<std::string> report_lines(const std::vector<tables::Tr2Row>& rows, EditorView view,
                                      const DateTime& printed_at);

// Both of the above, stamped with the clock's time.
std::vector<std::string> holdings_report(tables::Database& db, EditorView view, Clock& clock,
                                         std::optional<std::int64_t> current_row = std::nullopt);

// "<data dir>/report/hold<yyyy-mm-dd>.txt", the file offered for saving a report.
std::filesystem::path default_report_path(const std::filesystem::path& data_dir, const Date& today);

}  // namespace durafin::ledger
