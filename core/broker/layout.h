// The one table that maps the column names brokers write to the fields of a trade row, and
// the one that maps action texts to what a row does. A new broker's names are added here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/broker/trade_row.h"

namespace durafin::broker {

// The field a header cell names, or nothing for a column the program does not read
// (成交时间 is read; 备注 is not). Names are matched exactly, blanks at both ends removed.
std::optional<Field> field_of_header(std::string_view header);

// The fields the header's cells name, each with its column. When several columns name one
// field (成交日期 and 委托日期), the name listed first in the table wins, so the table lists
// the best name of each field first; the fee columns of one kind are all kept (their
// amounts add up). Cells naming nothing are left out.
std::vector<FieldColumn> map_header(const std::vector<std::string>& cells);

// True when at least two of the cells name a field: the line is a header, not a title.
bool looks_like_header(const std::vector<std::string>& cells);

// True for the date names that mean the settlement day (交收日期).
bool is_settlement_date_header(std::string_view header);

// The fields every trade record must have, and the Chinese name each is shown by.
const std::vector<Field>& required_fields();
std::string field_caption(Field field);

// What the action text means. Unknown for a text not in the table.
ActionKind action_kind(std::string_view action);

// True for the fields that hold money (amounts, balances, fees): read to the cent.
bool is_money_field(Field field);

}  // namespace durafin::broker
