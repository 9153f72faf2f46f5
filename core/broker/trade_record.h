// Reads a broker's trade record file of any layout into typed rows: tab, comma or
// space-aligned text (GBK or UTF-8), an .xlsx workbook or an old .xls workbook. The kind is
// told by the file's first bytes, not its name (brokers name GBK text ".xls").
#pragma once

#include <string>

#include "core/broker/trade_row.h"

namespace durafin::broker {

// Throws BrokerFileError for a file that cannot be read, a header lacking a required field
// (naming every one missing) and a malformed cell (naming its line and column). A row
// is only returned when every cell of the file has been read; nothing is half read.
TradeFile read_trade_file(const std::string& path);

}  // namespace durafin::broker
