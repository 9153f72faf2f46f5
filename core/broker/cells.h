// Reading one cell of a broker's file: the spreadsheet wrapping brokers put around text, and
// numbers, dates and codes as brokers write them. Each reader throws std::invalid_argument
// with a Chinese message naming the text; the caller adds the line and the column.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/dates.h"

namespace durafin::broker {

// The cell's text: blanks at both ends removed, `="..."` (the trick that keeps a spreadsheet
// from dropping leading zeros) and plain double quotes unwrapped, "" inside quotes read as ".
std::string unwrap_cell(std::string_view cell);

// A decimal number, with or without thousands separators ("1,234.50"); an empty cell is no
// value. Separators must stand between groups of three digits: "1,23" is refused. A number
// of more than 15 significant digits is refused: it cannot be held exactly as written.
std::optional<double> read_number(const std::string& text);

// The same for money: the value must be a whole number of cents ("0.130" is 0.13, "0.135" is
// refused), since an amount is never rounded away.
std::optional<double> read_money(const std::string& text);

// A date as brokers write it: "20230212", "2023-02-12", "2023/2/12", "2023.02.12", with or
// without a time of day after a blank. An empty cell is the empty date.
Date read_date(const std::string& text);

// A security code: an all-digit code shorter than six digits (a spreadsheet made 000001
// into 1) is zero-filled to six, as every A-share code has six. Other codes are kept.
std::string read_code(const std::string& text);

}  // namespace durafin::broker
