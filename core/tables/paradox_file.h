// Paradox tables (.DB) written by other programs, read with pxlib and never trusted: the
// header's field types and lengths are checked, encrypted tables are refused, text comes
// from the table's code page (GBK when it names none) as UTF-8, and any fault gives a
// ForeignFileError naming the file.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables/record.h"

namespace durafin::tables {

class ParadoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParadoxField {
    std::string name;
    int type = 0;  // pxlib's pxf… type code
    int length = 0;
};

// One record: each field's value by field name; text and dates ("yyyy-mm-dd") as text,
// numbers as double, whole numbers and logicals as integers. Empty values are absent.
using ParadoxRecord = std::map<std::string, Cell>;

struct ParadoxTable {
    int version = 0;    // 30, 35, 40, 50, 70
    int code_page = 0;  // 0 when the file names none
    std::vector<ParadoxField> fields;
    std::vector<ParadoxRecord> records;
};

// Reads a whole table.
ParadoxTable read_paradox(const std::filesystem::path& file);
// The same from the bytes of a file (`name` names it in messages).
ParadoxTable read_paradox_bytes(std::string_view bytes, const std::string& name);

}  // namespace durafin::tables
