// Writing quotes into the all-stocks list, and reading the fields of a foreign quote table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/dbase_file.h"

namespace durafin::marketdata {

// The all-stocks list as a quote update sees it: each code's first row in CODE order,
// found whole or ignoring case. A price is written only when it changes.
class StockListWriter {
public:
    explicit StockListWriter(tables::Database& db);

    // A listed code takes a non-zero price; a new code is inserted with its name and price
    // (0 too). Empty codes are skipped. Gives whether the code was new.
    bool put(const std::string& code, const std::string& name, double price, bool ignore_case);
    bool listed(const std::string& code) const { return exact_.count(code) > 0; }

private:
    struct Entry {
        std::int64_t row_id;
        double price;
    };
    using Positions = std::unordered_map<std::string, size_t>;  // code -> place in entries_
    static constexpr size_t kNone = static_cast<size_t>(-1);

    void insert(const std::string& code, const std::string& name, double price);
    void remember(const std::string& code, std::int64_t row_id, double price);
    Entry* find(const std::string& code, bool ignore_case);
    static size_t position(const Positions& m, const std::string& code);

    tables::Database& db_;
    const tables::TableDef& def_;
    size_t code_, name_, price_;  // field positions
    tables::Record row_;          // the row being inserted
    std::vector<Entry> entries_;
    Positions exact_;
    Positions folded_;  // codes with capital letters, by their lower-case form
};

// The index of a field a quote update reads; a table without it is refused, naming both.
int field_of(const tables::DbaseReader& file, const char* name);
// A numeric cell, 0 when it holds no number ("-.---", blanks).
double number_or_zero(const tables::DbaseReader& file, int record, int field);

}  // namespace durafin::marketdata
