#include "cli/output.h"

#include <iostream>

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

void print_query(const tables::QueryResult& r) {
    for (size_t c = 0; c < r.columns.size(); ++c) std::cout << (c ? "\t" : "") << r.columns[c];
    std::cout << '\n';
    for (size_t i = 0; i < r.rows.size(); ++i) {
        for (size_t c = 0; c < r.columns.size(); ++c) std::cout << (c ? "\t" : "") << r.text(i, r.columns[c]);
        std::cout << '\n';
    }
}

}  // namespace durafin::cli
