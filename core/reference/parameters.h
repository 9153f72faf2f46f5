// Named parameters of the installation (parameter.DBF): index names and codes of the
// performance chart, and settings such as the password of protected legacy tables.
#pragma once

#include <string>

#include "core/tables/database.h"

namespace durafin::reference {

// The parameter holding the password that opens password-protected legacy tables.
inline constexpr const char* kLegacyTablePassword = "tablepw";

// The PARA text of the first row named `name`; "" when there is none.
std::string parameter(tables::Database& db, const std::string& name);

}  // namespace durafin::reference
