/*
 * Parses a user's filter such as "CODE='600*' and NAME<>'x'" into a SQL condition with bound
 * values. Parser walks the text once with a single cursor; each comparison is a field name, = or
 * <>, and a single-quoted value, and comparisons are joined only by "and". field_matches turns
 * each comparison into a GLOB test or an exact comparison. Every error is thrown as
 * std::invalid_argument.
 */
#include "core/tables/filter.h"

#include <cctype>
#include <stdexcept>

#include "core/common/text.h"

namespace durafin::tables {

namespace {

// GLOB treats "?" and "[" as wildcards; the user's text means them literally.
std::string glob_pattern(std::string_view text) {
    std::string out;
    // "?" becomes "[?]" and "[" becomes "[[]", so "a?b[" gives "a[?]b[[]", leaving "*" as the only
    // wildcard.
    for (char c : text) {
        if (c == '?') out += "[?]";
        else if (c == '[') out += "[[]";
        else out += c;
    }
    return out;
}

class Parser {
public:
    Parser(const TableDef& t, std::string_view s) : t_(t), s_(s) {}

    Condition parse() {
        Condition c;
        skip();
        // An empty or all-blank expression yields a Condition with empty sql and no values.
        if (pos_ == s_.size()) return c;
        while (true) {
            Condition one = comparison();
            // Values are appended in the same order as their ? placeholders appear in sql, and
            // binding depends on that order.
            c.sql += (c.sql.empty() ? "" : " AND ") + one.sql;
            c.values.insert(c.values.end(), one.values.begin(), one.values.end());
            skip();
            if (pos_ == s_.size()) return c;
            if (!keyword("and")) fail("应为and");
        }
    }

private:
    Condition comparison() {
        skip();
        size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        std::string field(s_.substr(start, pos_ - start));
        if (field.empty()) fail("应为字段名");
        skip();
        bool negate = false;
        if (s_.substr(pos_, 2) == "<>") negate = true, pos_ += 2;
        else if (pos_ < s_.size() && s_[pos_] == '=') ++pos_;
        else fail("应为=或<>");
        skip();
        return field_matches(t_, field, quoted_text(), negate);
    }

    std::string quoted_text() {
        if (pos_ >= s_.size() || s_[pos_] != '\'') fail("值应放在单引号中");
        std::string v;
        for (++pos_; pos_ < s_.size(); ++pos_) {
            if (s_[pos_] != '\'') {
                v += s_[pos_];
            } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                v += '\'';
                ++pos_;
            } else {
                ++pos_;
                return v;
            }
        }
        fail("缺少结尾的单引号");
    }

    bool keyword(const char* word) {
        std::string w = word;
        if (to_lower_ascii(s_.substr(pos_, w.size())) != w) return false;
        pos_ += w.size();
        return true;
    }

    void skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("过滤条件有误(" + what + "): " + std::string(s_));
    }

    const TableDef& t_;
    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

Condition field_matches(const TableDef& t, std::string_view field, std::string_view pattern, bool negate) {
    const FieldDef& f = t.field(field);
    Record probe(t);
    std::string text(pattern);
    // Only Text and Date fields treat "*" as a wildcard; in any other field a "*" goes through
    // set_text like any other character.
    bool wildcard = text.find('*') != std::string::npos && (f.type == FieldType::Text || f.type == FieldType::Date);
    if (wildcard) {
        std::string op = negate ? " NOT GLOB ?" : " GLOB ?";
        return {sql_name(f.name) + op, {glob_pattern(trim(text))}};
    }
    probe.set_text(f.name, text);  // parsed and cut as the field stores it
    std::string op = negate ? " <> ?" : " = ?";
    return {sql_name(f.name) + op, {probe.cell(static_cast<size_t>(t.field_index(f.name)))}};
}

Condition parse_filter(const TableDef& t, std::string_view expression) {
    try {
        return Parser(t, expression).parse();
    } catch (const FieldValueError& e) {
        throw std::invalid_argument(std::string("过滤条件有误: ") + e.what());
    }
}

}  // namespace durafin::tables
