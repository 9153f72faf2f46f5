// durafin-cli's workbook readers: the reading is done by the spreadsheet module
// (cli/sheets_module.h), loaded the first time a command reads an .xlsx or .xls trade record.
// These definitions take the place of core/broker/spreadsheets.cpp's in the program, so that
// libzip, libcrypto, expat and FreeXL stay out of durafin-cli (see cli/paradox_reader.cpp).
#include <stdexcept>

#include "cli/sheets_module.h"
#include "core/broker/spreadsheets.h"

namespace durafin::broker {

namespace {

std::vector<SheetRow> read_sheet(const std::string& path, bool xlsx) {
    const auto& module = cli::load_module<cli::SheetsModule>(cli::kSheetsModuleInfo);
    std::vector<SheetRow> rows;
    std::string error;
    if (!module.read_sheet(path, xlsx, rows, error)) throw std::runtime_error(error);
    return rows;
}

}  // namespace

std::vector<SheetRow> read_xlsx(const std::string& path) { return read_sheet(path, true); }
std::vector<SheetRow> read_xls(const std::string& path) { return read_sheet(path, false); }

}  // namespace durafin::broker
