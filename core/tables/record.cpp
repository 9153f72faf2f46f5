/*
 * Turns values into a Record's typed cells and back. set_cell is the path for every setter except
 * set_date. Text already in stored form is kept as it is, other text goes through parse (trimming,
 * GBK cut, date or number parsing, yes/no words), and numbers are range-checked for their field's
 * type. The getters convert back, reading a text cell as a number where asked. set_typed adds the
 * width and holdings checks and restores the old cell when one refuses. Errors are FieldValueError
 * naming table and field.
 */
#include "core/tables/record.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/field_captions.h"

namespace durafin::tables {

namespace {

Cell default_cell(const FieldDef& f) {
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Date: return std::string();
        case FieldType::Float: return f.default_value;
        default: return static_cast<std::int64_t>(f.default_value);
    }
}

std::string where(const TableDef& t, const FieldDef& f) { return t.file + "." + f.name; }

// SmallInt holds -32768 to 32767, Boolean 0 to 1, and every other integer kind the 32-bit range.
// For example, 40000 in a SmallInt field is refused.
std::int64_t checked_integer(const TableDef& t, const FieldDef& f, std::int64_t v) {
    std::int64_t lo = f.type == FieldType::SmallInt ? -32768 : INT32_MIN;
    std::int64_t hi = f.type == FieldType::SmallInt ? 32767 : INT32_MAX;
    if (f.type == FieldType::Boolean) lo = 0, hi = 1;
    if (v < lo || v > hi) throw FieldValueError("字段" + where(t, f) + "的值超出范围: " + std::to_string(v));
    return v;
}

std::int64_t integer_from_double(const TableDef& t, const FieldDef& f, double v) {
    // Non-finite, fractional or huge values are refused before the cast, so the conversion is
    // always defined. 2.5 is refused, while 3.0 becomes 3 and is then range-checked.
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9e15)
        throw FieldValueError("字段" + where(t, f) + "应为整数: " + general_format(v));
    return checked_integer(t, f, static_cast<std::int64_t>(v));
}

// A stored number must read back as what was meant: finite and inside the range of a
// 32-bit float, which every stored number may become in a calculation.
double checked_float(const TableDef& t, const FieldDef& f, double v) {
    // A double larger than float's maximum would become infinite as a 32-bit float, so it is
    // refused here.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw FieldValueError("字段" + where(t, f) + "的值超出范围: " + general_format(v));
    return v;
}

}  // namespace

namespace {

bool shown_as_single(const FieldDef& f, double x) {
    return f.single && std::isfinite(x) && std::fabs(x) <= std::numeric_limits<float>::max();
}

}  // namespace

double shown_number(const FieldDef& f, double x) {
    // The value is rounded through the text of its float form and read back. Fields not marked
    // single, and values a float cannot hold, come back unchanged.
    return shown_as_single(f, x) ? std::strtod(general_format(static_cast<float>(x)).c_str(), nullptr) : x;
}

std::string cell_text(const FieldDef& f, const Cell& c) {
    if (auto s = std::get_if<std::string>(&c)) return *s;
    if (auto d = std::get_if<double>(&c))
        return shown_as_single(f, *d) ? general_format(static_cast<float>(*d)) : general_format(*d);
    // Integer kinds and booleans print in decimal, so a boolean shows as "1" or "0".
    return std::to_string(std::get<std::int64_t>(c));
}

Record::Record(const TableDef& def) : def_(&def) {
    cells_.reserve(def.fields.size());
    for (const auto& f : def.fields) cells_.push_back(default_cell(f));
}

size_t Record::index(std::string_view field) const {
    int i = def_->field_index(field);
    // An unknown field name throws instead of returning a position, so every getter and setter
    // works only on fields of the table.
    if (i < 0) throw FieldValueError("表" + def_->file + "没有字段" + std::string(field));
    return static_cast<size_t>(i);
}

// All text parsing ends here. Any FieldValueError or invalid_argument from the helpers is rethrown
// with the table and field prefixed.
Cell Record::parse(const FieldDef& f, std::string_view raw) const {
    std::string s = trim(raw);
    try {
        switch (f.type) {
            case FieldType::Text: return cut_gbk(gbk_storable(s), f.width);
            case FieldType::Date: return Date::parse(s).iso();
            // An empty text gives 0.0, and integer kinds below also take an empty text as 0.
            case FieldType::Float: return s.empty() ? 0.0 : parse_number(s);
            case FieldType::Boolean: {
                std::string l = to_lower_ascii(s);
                // "是"/"否" as the grids show a yes/no field
                if (l == "1" || l == "true" || l == "t" || l == "y" || l == "yes" || l == "是") return std::int64_t{1};
                // An empty text reads as false, and a word in neither list is refused.
                if (l.empty() || l == "0" || l == "false" || l == "f" || l == "n" || l == "no" || l == "否")
                    return std::int64_t{0};
                throw FieldValueError("不是逻辑值: \"" + s + "\"");
            }
            default: return integer_from_double(*def_, f, s.empty() ? 0.0 : parse_number(s));
        }
    } catch (const FieldValueError& e) {
        throw FieldValueError("字段" + where(*def_, f) + ": " + e.what());
    } catch (const std::invalid_argument& e) {
        throw FieldValueError("字段" + where(*def_, f) + ": " + e.what());
    }
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether text is already as a text field of `width` stores it, so that it can be taken
// without a converter: no blanks at its ends, only ASCII and the CJK ideographs
// U+4E00-U+9FA5 (all of which GBK holds, two bytes each), and no wider than the field.
// Anything else goes the long way.
bool stored_form(std::string_view s, int width) {
    if (!s.empty() && (blank(s.front()) || blank(s.back()))) return false;
    int used = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // An ASCII byte counts one unit of width, while a three-byte ideograph counts two. For
        // example, "中文AB" uses 6, fits width 6 and fails width 5, and then parse cuts it.
        if (c < 0x80) {
            ++used, ++i;
            continue;
        }
        // Only three-byte sequences (lead byte 0xE0 to 0xEF) that fit within the text are
        // accepted. Two- and four-byte forms go the long way.
        if ((c & 0xF0) != 0xE0 || i + 3 > s.size()) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]), c2 = static_cast<unsigned char>(s[i + 2]);
        if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return false;
        const unsigned code = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
        if (code < 0x4E00 || code > 0x9FA5) return false;
        used += 2, i += 3;
    }
    return used <= width;
}

// Whether text is a date as a date field stores it: empty or "yyyy-mm-dd" of a real date
// (anything else goes the long way, which names the field in its message).
bool stored_date(std::string_view s) {
    if (s.empty()) return true;
    // Ten characters with no blank ends, and then the parse decides whether it is a real date.
    if (s.size() != 10 || blank(s.front()) || blank(s.back())) return false;
    try {
        Date::parse(s);
        return true;
    } catch (const DateError&) {
        return false;
    }
}

}  // namespace

// The cell is assigned only after parse or a check succeeds, so a refused value leaves the old
// cell in place.
void Record::set_cell(size_t i, Cell value) {
    const FieldDef& f = def_->fields.at(i);
    if (auto s = std::get_if<std::string>(&value)) {
        const bool as_stored = f.type == FieldType::Text   ? stored_form(*s, f.width)
                               : f.type == FieldType::Date ? stored_date(*s)
                                                           : false;
        if (as_stored) cells_[i] = std::move(*s);
        else cells_[i] = parse(f, *s);
    } else if (auto d = std::get_if<double>(&value)) {
        if (f.type == FieldType::Float) cells_[i] = checked_float(*def_, f, *d);
        else if (f.type == FieldType::Text || f.type == FieldType::Date) cells_[i] = parse(f, general_format(*d));
        else cells_[i] = integer_from_double(*def_, f, *d);
    } else {
        std::int64_t v = std::get<std::int64_t>(value);
        // An integer into a Float field is only converted, with no range check.
        if (f.type == FieldType::Float) cells_[i] = static_cast<double>(v);
        else if (f.type == FieldType::Text || f.type == FieldType::Date) cells_[i] = parse(f, std::to_string(v));
        else cells_[i] = checked_integer(*def_, f, v);
    }
}

std::string Record::text(std::string_view field) const {
    size_t i = index(field);
    return cell_text(def_->fields[i], cells_[i]);
}

// A text cell is parsed as a number, and a blank one reads as 0.
double Record::number(std::string_view field) const {
    const Cell& c = cells_[index(field)];
    if (auto d = std::get_if<double>(&c)) return *d;
    if (auto n = std::get_if<std::int64_t>(&c)) return static_cast<double>(*n);
    const std::string& s = std::get<std::string>(c);
    try {
        return trim(s).empty() ? 0.0 : parse_number(s);
    } catch (const std::invalid_argument&) {
        throw FieldValueError("字段" + def_->file + "." + std::string(field) + "不是数字: \"" + s + "\"");
    }
}

std::int64_t Record::integer(std::string_view field) const {
    const Cell& c = cells_[index(field)];
    if (auto n = std::get_if<std::int64_t>(&c)) return *n;
    // Float and text cells go through number() first, so a text field can be read as an integer.
    return trunc32(number(field));
}

Date Record::date(std::string_view field) const {
    const Cell& c = cells_[index(field)];
    // Only text cells can hold dates. A cell of a numeric field throws instead of being converted.
    if (auto s = std::get_if<std::string>(&c)) return Date::parse(*s);
    throw FieldValueError("字段" + def_->file + "." + std::string(field) + "不是日期");
}

bool Record::boolean(std::string_view field) const { return integer(field) != 0; }

void Record::set_text(std::string_view field, std::string_view value) { set_cell(index(field), std::string(value)); }

// The width is checked before anything changes, and set_text's own parse errors leave the cell
// untouched. Only the holdings check runs after the write, so the old cell is saved to restore it.
void Record::set_typed(std::string_view field, std::string_view value) {
    check_fits(*def_, field, value);
    const size_t i = index(field);
    Cell before = cells_[i];
    set_text(field, value);
    try {
        check_holding_values(*this);
    } catch (const FieldValueError&) {
        cells_[i] = std::move(before);
        throw;
    }
}

// The recalculation values a holdings row at quantity × price in 32-bit working values; a
// row where that product is no number (3e38 × 3e38) could never be valued, so it is refused
// where it is typed instead of stopping every later recalculation.
void check_holding_values(const Record& r) {
    // Only the holdings table is checked, and every other table passes at once.
    if (r.def().name != "tr2") return;
    const float a = static_cast<float>(r.number("AMT"));
    for (const char* price : {"PRICE1", "PRICE2"}) {
        const float p = static_cast<float>(r.number(price));
        // Both values are taken as 32-bit floats, as the recalculation holds them. For example, an
        // AMT of 3e38 times a PRICE1 of 3e38 is infinite and is refused.
        if (std::isfinite(a * p)) continue;
        // A row id of 0 marks a record not yet stored.
        const std::string row = r.row_id() ? "第" + std::to_string(r.row_id()) + "号记录" : "的新记录";
        throw FieldValueError("表" + r.def().file + row + "的数量AMT×" + price + "超出数值范围: " +
                              general_format(r.number("AMT")) + "×" + general_format(r.number(price)));
    }
}

void check_fits(const TableDef& t, std::string_view field, std::string_view text) {
    const FieldDef& f = t.field(field);
    // Non-text fields pass, and text is measured trimmed, as it will be stored.
    if (f.type != FieldType::Text) return;
    const std::string value = trim(text);
    if (gbk_width(value) > f.width)
        throw FieldValueError(field_caption(t, f) + "最多" + std::to_string(f.width) + "个字符(汉字占两个): \"" +
                              value + "\"太长");
}
void Record::set_number(std::string_view field, double value) { set_cell(index(field), value); }
void Record::set_integer(std::string_view field, std::int64_t value) { set_cell(index(field), value); }
void Record::set_boolean(std::string_view field, bool value) { set_cell(index(field), std::int64_t{value ? 1 : 0}); }

void Record::set_date(std::string_view field, const Date& value) {
    size_t i = index(field);
    // The ISO text is stored directly rather than through set_cell, so no parse runs, but other
    // field types are refused first.
    if (def_->fields[i].type != FieldType::Date && def_->fields[i].type != FieldType::Text)
        throw FieldValueError("字段" + def_->file + "." + std::string(field) + "不是日期字段");
    cells_[i] = value.iso();
}

}  // namespace durafin::tables
