// Writes small workbooks for the reader's tests: .xlsx through libzip (the parts a
// spreadsheet program writes: workbook, relationships, shared strings, one sheet) and old
// binary .xls through python3-xlwt, another implementation of that format.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace durafin::test {

// A cell: text, or a number written as the given decimal text ("16899.150000000001"), or
// (in .xlsx) a day number shown in a date format ("45294", 2024-01-03).
struct SheetCell {
    std::string text;
    bool number = false;
    bool date = false;
};
using SheetRows = std::vector<std::vector<SheetCell>>;

SheetCell text_cell(std::string text);
SheetCell number_cell(std::string decimal);
SheetCell date_cell(std::string serial);

// Rows go to the first sheet from row 1; an empty text cell is left out of the sheet.
void write_xlsx(const std::filesystem::path& path, const SheetRows& rows);
void write_xls(const std::filesystem::path& path, const SheetRows& rows);

}  // namespace durafin::test
