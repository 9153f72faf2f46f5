// The spreadsheet module's side of cli/sheets_module.h: the core's workbook readers, linked
// with libzip, expat and FreeXL.
#include "cli/sheets_module.h"

#include "core/broker/spreadsheets.h"

namespace durafin::cli {

namespace {

bool read_sheet(const std::string& path, bool xlsx, std::vector<broker::SheetRow>& rows, std::string& error) {
    try {
        rows = xlsx ? broker::read_xlsx(path) : broker::read_xls(path);
        return true;
    } catch (const std::exception& e) {  // no exception crosses into the program (cli/draw_module.h)
        error = e.what();
        return false;
    }
}

const SheetsModule kModule{kSheetsModuleInfo.version, read_sheet};

}  // namespace

}  // namespace durafin::cli

extern "C" __attribute__((visibility("default"))) const durafin::cli::SheetsModule* durafin_sheets_module() {
    return &durafin::cli::kModule;
}
