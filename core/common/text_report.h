// Pieces of the printed text reports: cells padded by their width in GBK bytes, the rule
// under a page header and the printing time.
#pragma once

#include <string>
#include <string_view>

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

// The rule of the reports: 49 × "—".
std::string report_rule();

// "yyyy-mm-dd hh:nn:ss".
std::string report_stamp(const DateTime& at);

}  // namespace durafin
