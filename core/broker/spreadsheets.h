// The spreadsheet layouts of a trade record: the first sheet of an .xlsx workbook (read with
// libzip and expat) or of an old binary .xls workbook (read with FreeXL), as rows of cell
// texts. Number cells become the shortest decimal of at most 15 significant digits, so the
// binary noise of 16899.150000000001 reads as the 16899.15 it stands for.
#pragma once

#include <string>
#include <vector>

#include "core/broker/text_table.h"

namespace durafin::broker {

// Rows of the first sheet, empty rows left out; cells missing from a row are "". Throws
// BrokerFileError naming the file when it is not a readable workbook.
std::vector<SheetRow> read_xlsx(const std::string& path);
std::vector<SheetRow> read_xls(const std::string& path);

}  // namespace durafin::broker
