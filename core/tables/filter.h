// Filters typed or chosen by the user, in the form field='text' or field<>'text' joined by
// "and"; "*" in the text stands for any string. The values become bound parameters.
#pragma once

#include <string_view>

#include "core/tables/database.h"

namespace durafin::tables {

// Throws std::invalid_argument with a message naming what is wrong (unknown field, a
// missing quote, an operator other than = and <>).
Condition parse_filter(const TableDef& t, std::string_view expression);

// Matches in plain code-point order, case-sensitive, with "*" for any string.
Condition field_matches(const TableDef& t, std::string_view field, std::string_view pattern, bool negate = false);

}  // namespace durafin::tables
