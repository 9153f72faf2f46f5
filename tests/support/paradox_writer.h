// Writes small Paradox tables with pxlib's own writer, as fixtures for the readers.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/common/dates.h"

namespace durafin::test {

struct PxColumn {
    std::string name;
    int type;  // pxfAlpha, pxfDate, pxfNumber, pxfLong
    int length;
};

// A value: GBK text for Alpha, a Date (or a raw day number) for Date, a number otherwise.
using PxValue = std::variant<std::string, Date, long, double>;

// Writes a version 7 table in code page `code_page`.
void write_paradox(const std::filesystem::path& file, const std::vector<PxColumn>& columns,
                   const std::vector<std::vector<PxValue>>& rows, int code_page = 936);

// Writes a version 3 table byte by byte (pxlib writes only version 7): the 0x58-byte
// header, field info, name pointers, a 79-byte table name and the field names, then
// 1 KB data blocks, laid out as the real version 3 tables are.
void write_paradox_v3(const std::filesystem::path& file, const std::vector<PxColumn>& columns,
                      const std::vector<std::vector<PxValue>>& rows);

}  // namespace durafin::test
