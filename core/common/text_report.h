// Pieces of the printed text reports: cells padded by their width in GBK bytes, the rule
// under a page header and the printing time; and the writing of a report to a text file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/dates.h"

namespace durafin {

// Padded with blanks to `width` GBK bytes; a longer text is kept whole.
std::string report_pad(std::string text, int width);

// A cell: the text trimmed, then padded as above.
std::string report_cell(std::string_view text, int width);

// The text trimmed and padded on the left to `width` GBK bytes (right-aligned); longer is kept whole.
std::string report_right(std::string_view text, int width);

// The text with ⌊(width − its GBK width) / 2⌋ blanks before it.
std::string report_centre(std::string_view text, int width);

// The width of a money column: up to "-999,999,999.99" with a blank before it.
inline constexpr int kMoneyColumn = 16;

// A money column: the amount right-aligned in kMoneyColumn.
std::string report_money_cell(double x);

// The rule of the reports: 49 × "—".
std::string report_rule();

// "yyyy-mm-dd hh:nn:ss".
std::string report_stamp(const DateTime& at);

// Writes the lines as UTF-8 text, one per line, making the folder when it is missing. The
// file appears whole or not at all: the lines go to a part file beside it, which is then
// renamed over it. A failure throws std::runtime_error naming the file.
void write_report(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace durafin
