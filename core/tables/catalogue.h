// The catalogue: every table of the program declared once, with its fields, types, widths,
// named orders and defaults. The SQLite table name is the documented file name in lower
// case without its extension ("tr2.dbf" -> tr2); fields keep their documented names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace durafin::tables {

enum class Alias { Curr, Wsp };  // installation directory, account data directory

enum class FieldType { Text, Float, Date, SmallInt, Integer, Boolean };

struct FieldDef {
    std::string name;
    FieldType type;
    int width = 0;             // text fields: width in GBK bytes
    double default_value = 0;  // numeric and boolean fields
    // Floats written from 32-bit working values (prices, costs, fees, ratios): shown in
    // their 32-bit shortest form (11.24, not 11.2399997711182).
    bool single = false;
};

// A named order: which rows it holds (an SQL condition, empty for all) and how they sort.
// `keys` are the leading fields a find-by-key compares.
struct OrderDef {
    std::string name;
    std::string where;
    std::string order_by;
    std::vector<std::string> keys;
    // A condition whose rows come after every other row, the first term of order_by; the
    // rest of the order is the keys and the row id.
    std::string last = "";

    std::string key_order() const;  // the keys and the row id, as an ORDER BY list
};

struct TableDef {
    std::string name;  // SQLite table name
    std::string file;  // documented file name, e.g. "tr2.dbf"
    Alias alias;
    std::vector<FieldDef> fields;
    std::vector<OrderDef> orders;  // the first is the table's default order
    std::string always_where;      // rows the table never shows (lx.DB hides its totals' types)
    std::vector<std::vector<std::string>> query_indexes = {};  // more indexes, for the program's queries

    int field_index(std::string_view field) const;        // case-insensitive; -1 when unknown
    const FieldDef& field(std::string_view field) const;  // throws for an unknown field
    const OrderDef& order(std::string_view name) const;   // "" = default; throws when unknown
    std::string column_list() const;                      // "\"F1\", \"F2\", ..."
};

// Every table, curr tables first.
const std::vector<TableDef>& catalogue();

// Finds a table by SQLite name or file name, ignoring case and extension
// ("tr2", "tr2.dbf", "TR2.DBf", "Fund2.DB"). Throws std::invalid_argument when unknown.
const TableDef& table_def(std::string_view name);
const TableDef* find_table_def(std::string_view name);

// Quotes an identifier for SQL ("Order" and "Group" are field names here).
std::string sql_name(std::string_view identifier);

// Natural order: insertion order.
inline constexpr const char* kNaturalOrder = "natural";

}  // namespace durafin::tables
