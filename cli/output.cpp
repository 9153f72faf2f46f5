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
