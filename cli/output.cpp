#include "cli/output.h"

#include <iostream>
#include <map>

namespace durafin::cli {

nlohmann::json query_json(const tables::QueryResult& r) {
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < r.rows.size(); ++i) {
        nlohmann::json o = nlohmann::json::object();
        for (size_t c = 0; c < r.columns.size(); ++c) {
            const tables::Cell& cell = r.rows[i][c];
            if (auto s = std::get_if<std::string>(&cell)) o[r.columns[c]] = *s;
            else if (auto d = std::get_if<double>(&cell)) o[r.columns[c]] = *d;
            else o[r.columns[c]] = std::get<std::int64_t>(cell);
        }
        rows.push_back(std::move(o));
    }
    return rows;
}

namespace {

nlohmann::json cell_json(const tables::FieldDef& f, const tables::Cell& c) {
    switch (f.type) {
        case tables::FieldType::Float: return tables::shown_number(f, std::get<double>(c));
        case tables::FieldType::Boolean: return std::get<std::int64_t>(c) != 0;
        case tables::FieldType::SmallInt:
        case tables::FieldType::Integer: return std::get<std::int64_t>(c);
        default: return std::get<std::string>(c);
    }
}

}  // namespace

nlohmann::json records_json(const tables::TableDef& t, const std::vector<tables::Record>& rows) {
    nlohmann::json out = nlohmann::json::array();
    for (const tables::Record& r : rows) {
        nlohmann::json o = nlohmann::json::object();
        o["_row"] = r.row_id();
        for (size_t i = 0; i < t.fields.size(); ++i) o[t.fields[i].name] = cell_json(t.fields[i], r.cell(i));
        out.push_back(std::move(o));
    }
    return out;
}

std::string json_text(const nlohmann::json& value) {
    return value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The header line of a query's text: its column names, and the column whose cells each
// shows, found by name as QueryResult::text finds it, once rather than at every cell.
std::vector<size_t> print_header(const std::vector<std::string>& columns) {
    tables::QueryResult named;
    named.columns = columns;
    std::vector<size_t> shown;
    for (size_t c = 0; c < columns.size(); ++c) {
        shown.push_back(static_cast<size_t>(named.column_index(columns[c])));
        std::cout << (c ? "\t" : "") << columns[c];
    }
    std::cout << '\n';
    return shown;
}

// One row of the text, built in `line`, which the next row reuses.
void print_row(const std::vector<tables::Cell>& row, const std::vector<size_t>& shown, std::string& line) {
    line.clear();
    for (size_t c = 0; c < shown.size(); ++c) {
        if (c) line += '\t';
        line += tables::general_text(row[shown[c]]);
    }
    line += '\n';
    std::cout << line;
}

}  // namespace

void print_query(const tables::QueryResult& r) {
    const std::vector<size_t> shown = print_header(r.columns);
    std::string line;
    for (const std::vector<tables::Cell>& row : r.rows) print_row(row, shown, line);
}

}  // namespace durafin::cli

namespace durafin::cli {

namespace {

std::string json_scalar(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A value's JSON text as json_text prints it `depth` levels inside an object: `depth` more
// blanks after each line break, written as it goes rather than copied into another text.
void print_nested_json(const nlohmann::json& value, size_t depth) {
    const std::string text = json_text(value);
    const std::string indent(depth, ' ');
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from))
        std::cout.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from)) << indent;
    std::cout.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

void append_json_cell(std::string& out, const tables::Cell& cell) {
    if (auto s = std::get_if<std::string>(&cell)) out += json_scalar(*s);
    else if (auto d = std::get_if<double>(&cell)) out += json_scalar(*d);
    else out += std::to_string(std::get<std::int64_t>(cell));
}

// The rows of a query as the array query_json gives, printed as they come two levels deep:
// each row's keys in the object's order, a name that comes twice showing its last column.
void print_json_rows(tables::Database& db, const std::string& sql) {
    std::vector<std::pair<std::string, size_t>> keys;  // "name": and its column
    size_t rows = 0;
    std::string text;
    tables::each_query_row(
        db, sql, {},
        [&](const std::vector<std::string>& columns) {
            std::map<std::string, size_t> last;
            for (size_t c = 0; c < columns.size(); ++c) last[columns[c]] = c;
            for (const auto& [name, c] : last) keys.emplace_back("   " + json_scalar(name) + ": ", c);
        },
        [&](const std::vector<tables::Cell>& row) {
            text = rows++ ? ",\n  {" : "[\n  {";
            for (size_t k = 0; k < keys.size(); ++k) {
                text += k ? ",\n" : "\n";
                text += keys[k].first;
                append_json_cell(text, row[keys[k].second]);
            }
            text += keys.empty() ? "}" : "\n  }";
            std::cout << text;
        });
    std::cout << (rows ? "\n ]" : "[]");
}

}  // namespace

void print_query_rows(tables::Database& db, const std::string& sql) {
    std::vector<size_t> shown;
    std::string line;
    tables::each_query_row(
        db, sql, {}, [&](const std::vector<std::string>& columns) { shown = print_header(columns); },
        [&](const std::vector<tables::Cell>& row) { print_row(row, shown, line); });
}

void print_json_with_rows(nlohmann::json fields, const std::string& rows_key, tables::Database& db,
                          const std::string& sql) {
    nlohmann::json whole = std::move(fields);
    whole[rows_key] = nullptr;  // its place among the keys
    std::cout << "{";
    bool first = true;
    for (const auto& [key, value] : whole.items()) {
        std::cout << (first ? "\n " : ",\n ") << json_scalar(key) << ": ";
        first = false;
        if (key == rows_key) print_json_rows(db, sql);
        else print_nested_json(value, 1);
    }
    std::cout << "\n}\n";
}

}  // namespace durafin::cli
