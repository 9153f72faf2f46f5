// The captions the windows give the stored text fields, so that a refusal names a field as
// the user sees it ("资金帐号") and not by its stored name ("tr2.dbf.ZJZH").
#pragma once

#include <string>

#include "core/tables/catalogue.h"

namespace durafin::tables {

// The field's caption; its stored name ("tr2.dbf.ZJZH") where no window names it.
std::string field_caption(const TableDef& table, const FieldDef& field);

}  // namespace durafin::tables
