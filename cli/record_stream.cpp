/*
 * Streams table records as tab-separated text or as a JSON array, writing each row as soon as it
 * is built. RecordStream's constructor writes the text header or works out the JSON key order.
 * row() then builds each row into a reused buffer and writes it, and finish() closes the array, so
 * finish must come after the last row. The free helpers write JSON strings and numbers in the
 * library's layout without building a json value per cell, falling back to the library for text
 * that needs escaping.
 */
#include "cli/record_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/output.h"

namespace durafin::cli {

using tables::Cell;
using tables::FieldDef;
using tables::FieldType;
using tables::Record;

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) and need no escape in a JSON string.
bool plain_json_text(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\') return false;
            ++p;
            continue;
        }
        int more = 0;
        // The lead byte picks the second byte's range. E0 and F0 raise its floor against overlong
        // forms, ED lowers its ceiling against surrogates, and F4 lowers it against values past
        // U+10FFFF. C0, C1 and F5 and above fall to the final return false.
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, lo = 0xA0;
        else if (c == 0xED) more = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, lo = 0x90;
        else if (c == 0xF4) more = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else return false;
        // end - p <= more means the sequence would run past the end. For example, E4 with one byte
        // after it gives end - p = 2, which is at most 2.
        if (end - p <= more || p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

}  // namespace

void append_json_string(std::string& out, const std::string& s) {
    if (!plain_json_text(s)) {
        // Only text that needs escaping or replacement costs a json value; well-formed plain text
        // is copied straight between quotes below.
        out += json_text(s);  // escapes and replacement characters by the library
        return;
    }
    out += '"';
    out += s;
    out += '"';
}

void append_json_number(std::string& out, double x) {
    // NaN and infinities become null, as the library writes them.
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    // Zero is handled here because the sign test below, x < 0, is false for -0.0 and would drop
    // its sign.
    if (x == 0) {
        out += std::signbit(x) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    // The shortest scientific form: 1234.5 gives "1.2345e+03", so digits is "12345" and the
    // exponent is 3.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const char* e = std::find(buf, r.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    std::string digits;
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    if (x < 0) out += '-';
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the place of the decimal point after the first digit's
    // Traced through the cases: 100 has k 1 and n 3, giving "100.0". 1234.5 has n 4 and k 5,
    // giving "1234.5". 0.003 has n -2, giving "0.003". 1e20 has n 21, above 15, giving "1e+20".
    if (k <= n && n <= 15) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 15) {
        out.append(digits, 0, static_cast<size_t>(n));
        out += '.';
        out.append(digits, static_cast<size_t>(n));
    } else if (-4 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) out += '.', out.append(digits, 1);
        const int shown = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        // The exponent always has at least two digits, as in "1e-05".
        if (shown < 10) out += '0';
        out += std::to_string(shown);
    }
}

RecordStream::RecordStream(std::ostream& out, const tables::TableDef& t, bool as_json)
    : out_(out), t_(t), json_(as_json) {
    if (json_) {
        keys_.push_back(-1);
        for (size_t i = 0; i < t.fields.size(); ++i) keys_.push_back(static_cast<int>(i));
        // The key order is name order with "_row" taken as -1. Fields "B" and "a" sort as "B",
        // "_row", "a", since '_' falls between upper and lower case. stable_sort keeps fields with
        // the same name in table order.
        auto name = [&t](int i) -> const std::string& {
            static const std::string row = "_row";
            return i < 0 ? row : t.fields[static_cast<size_t>(i)].name;
        };
        std::stable_sort(keys_.begin(), keys_.end(), [&name](int a, int b) { return name(a) < name(b); });
        return;
    }
    out_ << "_row";
    for (const FieldDef& f : t.fields) out_ << '\t' << f.name;
    out_ << '\n';
}

void RecordStream::row(const Record& r) {
    line_.clear();
    if (json_) json_row(r);
    else text_row(r);
    // Each row goes out in one write, after it has been built whole in line_.
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    ++rows_;
}

void RecordStream::text_row(const Record& r) {
    line_ += std::to_string(r.row_id());
    for (size_t i = 0; i < t_.fields.size(); ++i) {
        line_ += '\t';
        // In text output, string cells are copied raw and other cells go through cell_text.
        if (auto s = std::get_if<std::string>(&r.cell(i))) line_ += *s;
        else line_ += tables::cell_text(t_.fields[i], r.cell(i));
    }
    line_ += '\n';
}

void RecordStream::json_row(const Record& r) {
    // rows_ decides whether this row opens the array or follows a comma.
    line_ += rows_ == 0 ? "[\n {\n" : ",\n {\n";
    bool first = true;
    for (int k : keys_) {
        line_ += first ? "  " : ",\n  ";
        first = false;
        if (k < 0) {
            line_ += "\"_row\": ";
            line_ += std::to_string(r.row_id());
            continue;
        }
        const FieldDef& f = t_.fields[static_cast<size_t>(k)];
        append_json_string(line_, f.name);
        line_ += ": ";
        json_cell(f, r.cell(static_cast<size_t>(k)));
    }
    line_ += "\n }";
}

void RecordStream::json_cell(const FieldDef& f, const Cell& c) {
    switch (f.type) {
        // Float cells pass through shown_number before they are written, as in records_json.
        case FieldType::Float: return append_json_number(line_, tables::shown_number(f, std::get<double>(c)));
        case FieldType::Boolean: line_ += std::get<std::int64_t>(c) != 0 ? "true" : "false"; return;
        case FieldType::SmallInt:
        case FieldType::Integer: line_ += std::to_string(std::get<std::int64_t>(c)); return;
        default: append_json_string(line_, std::get<std::string>(c));
    }
}

void RecordStream::finish() {
    // Text output needs no closing. An empty JSON listing prints "[]".
    if (json_) out_ << (rows_ == 0 ? "[]\n" : "\n]\n");
}

}  // namespace durafin::cli
