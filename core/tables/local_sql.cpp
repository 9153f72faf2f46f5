/*
 * Runs read-only queries written in an older dialect against the SQLite databases. translate_sql
 * rewrites file-style table references such as tr2.dbf or "tr2.dbf" into table names and :"Name"
 * parameters into :Name, and leaves string literals as they are. prepare_query translates,
 * prepares and refuses any statement that writes, then binds named parameters matched
 * case-insensitively. run_query collects every row into a QueryResult. each_query_row streams rows
 * to a callback through one reused row buffer. QueryResult finds columns case-insensitively and
 * converts cells to numbers or text.
 */
#include "core/tables/local_sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::tables {

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool has_table_extension(std::string_view name) {
    std::string l = to_lower_ascii(name);
    auto ends = [&l](const char* e) {
        std::string x = e;
        // Something must come before the extension: ".db" alone is not a table file, while
        // "TR2.DBF" is.
        return l.size() > x.size() && l.compare(l.size() - x.size(), x.size(), x) == 0;
    };
    return ends(".dbf") || ends(".db");
}

// The table a file reference names, or "" when it names none of ours.
std::string table_for(std::string_view file) {
    if (!has_table_extension(file)) return "";
    const TableDef* t = find_table_def(file);
    // A file-style name with no matching table gives "", and the caller then copies the original
    // text unchanged.
    return t ? sql_name(t->name) : "";
}

}  // namespace

std::string translate_sql(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'') {  // a string literal is copied untouched
            size_t j = i + 1;
            // A doubled quote inside a literal is stepped over as one unit; 'it''s' is copied
            // whole. An unterminated literal copies the rest of the text.
            while (j < s.size() && !(s[j] == '\'' && (j + 1 >= s.size() || s[j + 1] != '\'')))
                j += s[j] == '\'' ? 2 : 1;
            out.append(s.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == ':' && i + 1 < s.size() && s[i + 1] == '"') {  // :"Code" -> :Code
            size_t end = s.find('"', i + 2);
            if (end == std::string_view::npos) throw std::invalid_argument("SQL参数缺少结尾的引号");
            out += ':';
            out.append(s.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == '"') {
            size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("SQL缺少结尾的引号");
            std::string table = table_for(s.substr(i + 1, end - i - 1));
            // A quoted name is replaced only when it is one of our table files; other quoted
            // identifiers keep their quotes.
            out += table.empty() ? std::string(s.substr(i, end + 1 - i)) : table;
            i = end + 1;
        } else if (ident_char(c) && (i == 0 || (!ident_char(s[i - 1]) && s[i - 1] != ':' && s[i - 1] != '.'))) {
            size_t j = i;
            while (j < s.size() && ident_char(s[j])) ++j;
            size_t k = j;
            // Only one dot is taken. If "x.y" is not a table file, just "x" is copied, and the dot
            // and "y" follow through the other branches.
            if (k < s.size() && s[k] == '.') {  // unquoted tr2.dbf
                ++k;
                while (k < s.size() && ident_char(s[k])) ++k;
                std::string table = table_for(s.substr(i, k - i));
                if (!table.empty()) {
                    out += table;
                    i = k;
                    continue;
                }
            }
            out.append(s.substr(i, j - i));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The first column whose name matches without regard to ASCII case wins; -1 when none does.
int QueryResult::column_index(std::string_view name) const {
    std::string wanted = to_lower_ascii(name);
    for (size_t i = 0; i < columns.size(); ++i)
        if (to_lower_ascii(columns[i]) == wanted) return static_cast<int>(i);
    return -1;
}

double QueryResult::number(size_t row, std::string_view column) const {
    int i = column_index(column);
    if (i < 0) throw std::invalid_argument("查询结果没有列" + std::string(column));
    // rows.at throws std::out_of_range for a row past the end.
    const Cell& c = rows.at(row)[static_cast<size_t>(i)];
    if (auto d = std::get_if<double>(&c)) return *d;
    if (auto n = std::get_if<std::int64_t>(&c)) return static_cast<double>(*n);
    const std::string& s = std::get<std::string>(c);
    // Blank text counts as 0. This covers NULL, which read_cell turns into an empty string.
    return trim(s).empty() ? 0.0 : parse_number(s);
}

std::string QueryResult::text(size_t row, std::string_view column) const {
    int i = column_index(column);
    if (i < 0) throw std::invalid_argument("查询结果没有列" + std::string(column));
    return general_text(rows.at(row)[static_cast<size_t>(i)]);
}

std::string general_text(const Cell& c) {
    if (auto s = std::get_if<std::string>(&c)) return *s;
    if (auto d = std::get_if<double>(&c)) return general_format(*d);
    return std::to_string(std::get<std::int64_t>(c));
}

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

void bind_cell(sqlite3_stmt* st, int i, const Cell& v) {
    if (auto s = std::get_if<std::string>(&v)) {
        // SQLITE_TRANSIENT makes SQLite copy the text, because `t` goes away when this block ends.
        std::string t = trim_right(*s);  // text compares without trailing blanks
        sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    } else if (auto d = std::get_if<double>(&v)) {
        sqlite3_bind_double(st, i, *d);
    } else {
        sqlite3_bind_int64(st, i, std::get<std::int64_t>(v));
    }
}

Cell read_cell(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return sqlite3_column_double(st, i);
        // NULL is read as empty text; TEXT and BLOB both become text.
        case SQLITE_NULL: return std::string();
        default: {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
        }
    }
}

// The statement of a query text with its parameters bound.
StatementPtr prepare_query(Database& db, std::string_view text, const QueryParams& params) {
    const std::string sql = translate_sql(text);
    sqlite3* handle = db.sql().getHandle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw std::invalid_argument("查询语句有误: " + std::string(sqlite3_errmsg(handle)) + ": " + std::string(text));
    // The statement is owned before the null check, so it is finalized on every path.
    StatementPtr st(raw, sqlite3_finalize);
    // SQLite prepares text with no statement, such as blanks or comments, without error but gives
    // no statement.
    if (!raw) throw std::invalid_argument("查询语句为空");
    // Any statement that could change the database is refused before binding.
    if (!sqlite3_stmt_readonly(raw)) throw std::invalid_argument("查询只能读取数据: " + std::string(text));
    for (int i = 1; i <= sqlite3_bind_parameter_count(raw); ++i) {
        const char* pname = sqlite3_bind_parameter_name(raw, i);
        // SQLite reports names with their ':', '@' or '$' prefix, which is skipped. An anonymous
        // '?' has no name and can match only a parameter whose key is empty.
        std::string wanted = pname ? to_lower_ascii(pname + 1) : "";
        auto it = std::find_if(params.begin(), params.end(),
                               [&](const auto& p) { return to_lower_ascii(p.first) == wanted; });
        if (it == params.end()) throw std::invalid_argument("SQL参数没有值: " + std::string(pname ? pname : "?"));
        bind_cell(raw, i, it->second);
    }
    return st;
}

std::vector<std::string> column_names(sqlite3_stmt* st) {
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(st); ++i) names.emplace_back(sqlite3_column_name(st, i));
    return names;
}

// Reads a cell into `cell`, reusing the text buffer it holds.
void read_cell_into(sqlite3_stmt* st, int i, Cell& cell) {
    auto* text = std::get_if<std::string>(&cell);
    const int type = sqlite3_column_type(st, i);
    // The stored string is reused only when the cell already holds text and the new value is text,
    // a blob or NULL; any other combination replaces the cell.
    if (!text || (type != SQLITE_TEXT && type != SQLITE_BLOB && type != SQLITE_NULL)) {
        cell = read_cell(st, i);
    } else if (type == SQLITE_NULL) {
        text->clear();
    } else {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        text->assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
    }
}

}  // namespace

QueryResult run_query(Database& db, std::string_view text, const QueryParams& params) {
    StatementPtr st = prepare_query(db, text, params);
    sqlite3_stmt* raw = st.get();
    QueryResult r;
    r.columns = column_names(raw);
    const int n = static_cast<int>(r.columns.size());
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<Cell> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(read_cell(raw, i));
        r.rows.push_back(std::move(row));
    }
    // Any step result other than DONE is thrown as a SQLite exception after the rows read so far.
    if (rc != SQLITE_DONE) throw SQLite::Exception(db.sql().getHandle(), rc);
    return r;
}

void each_query_row(Database& db, std::string_view text, const QueryParams& params, const QueryColumns& columns,
                    const QueryRow& row) {
    StatementPtr st = prepare_query(db, text, params);
    sqlite3_stmt* raw = st.get();
    const std::vector<std::string> names = column_names(raw);
    // The column names reach the callback once, before the first row.
    columns(names);
    std::vector<Cell> cells(names.size());
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        // The same vector is refilled for every row, so a callback must copy any value it keeps
        // past its return.
        for (size_t i = 0; i < cells.size(); ++i) read_cell_into(raw, static_cast<int>(i), cells[i]);
        row(cells);
    }
    if (rc != SQLITE_DONE) throw SQLite::Exception(db.sql().getHandle(), rc);
}

}  // namespace durafin::tables
