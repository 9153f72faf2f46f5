// Rows of a table written as they are read, so that a listing of any size holds one row at
// a time: tab-separated text with a header line, or a JSON array of objects keyed by field
// name, laid out as the JSON library lays out the same array (keys in name order, one
// space of indent).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/tables/record.h"

namespace durafin::cli {

class RecordStream {
public:
    RecordStream(std::ostream& out, const tables::TableDef& t, bool as_json);
    void row(const tables::Record& r);
    // Closes the JSON array; the text needs nothing more.
    void finish();

private:
    void text_row(const tables::Record& r);
    void json_row(const tables::Record& r);
    void json_cell(const tables::FieldDef& f, const tables::Cell& c);

    std::ostream& out_;
    const tables::TableDef& t_;
    bool json_;
    std::vector<int> keys_;  // field indexes in key order, -1 for the row id
    std::string line_;
    size_t rows_ = 0;
};

// A number as the JSON library writes it ("1.0", "0.003", "1e+20"), with the digits of its
// shortest form that reads back.
void append_json_number(std::string& out, double x);
// A JSON string literal; text that is not valid UTF-8 gets replacement characters.
void append_json_string(std::string& out, const std::string& s);

}  // namespace durafin::cli
