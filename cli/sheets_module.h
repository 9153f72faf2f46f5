// The spreadsheet module: the part of durafin-cli that reads trade records saved as .xlsx
// (libzip, which brings libcrypto, and expat) or old .xls workbooks (FreeXL). The CLI loads it
// only when a command reads such a workbook (cli/sheets_reader.cpp), so every other command
// starts without those libraries.
#pragma once

#include <string>
#include <vector>

#include "cli/module_loader.h"
#include "core/broker/text_table.h"

namespace durafin::cli {

inline constexpr ModuleInfo kSheetsModuleInfo{"libdurafin_sheets.so", "durafin_sheets_module", 1, "表格文件读取模块",
                                              "读取.xlsx和.xls格式的交割单需要它"};

// What the module offers: core/broker/spreadsheets.h's readers, which fill `rows`, or return
// false with the error's text in `error` (a BrokerFileError's for a file it cannot read).
struct SheetsModule {
    int version;
    bool (*read_sheet)(const std::string& path, bool xlsx, std::vector<broker::SheetRow>& rows, std::string& error);
};

}  // namespace durafin::cli

// The module's one exported symbol (named by kSheetsModuleInfo.entry).
extern "C" const durafin::cli::SheetsModule* durafin_sheets_module();
