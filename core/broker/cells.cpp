#include "core/broker/cells.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::broker {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "1,234,567.5" -> "1234567.5"; text without commas is returned as it is. Throws for commas
// that do not separate groups of three digits.
std::string without_separators(const std::string& text) {
    if (text.find(',') == std::string::npos) return text;
    const size_t sign = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const size_t point = text.find('.');
    const std::string whole = text.substr(sign, point == std::string::npos ? std::string::npos : point - sign);
    std::string digits;
    size_t start = 0;
    for (size_t comma = whole.find(',');; comma = whole.find(',', start)) {
        const std::string group = whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const bool first = start == 0;
        if (!all_digits(group) || (first ? group.size() > 3 : group.size() != 3))
            throw std::invalid_argument("千位分隔不对: \"" + text + "\"");
        digits += group;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return text.substr(0, sign) + digits + (point == std::string::npos ? "" : text.substr(point));
}

// Significant digits of the mantissa: leading zeros and trailing zeros after the point do not count.
int significant_digits(const std::string& number) {
    std::string mantissa = number.substr(0, number.find_first_of("eE"));
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    }
    int count = 0;
    bool started = false;
    for (char c : mantissa) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        started = started || c != '0';
        if (started) ++count;
    }
    return count;
}

int number_part(std::string_view text, size_t& pos, size_t max_digits) {
    const size_t start = pos;
    while (pos < text.size() && pos - start < max_digits && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start) return -1;
    return std::stoi(std::string(text.substr(start, pos - start)));
}

}  // namespace

std::string unwrap_cell(std::string_view cell) {
    std::string s = trim(cell);
    if (s.size() >= 3 && s[0] == '=' && s[1] == '"' && s.back() == '"') s = s.substr(1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        std::string inner;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            inner += s[i];
            if (s[i] == '"' && s[i + 1] == '"') ++i;
        }
        s = trim(inner);
    }
    return s;
}

std::optional<double> read_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const std::string plain = without_separators(text);
    const double value = parse_number(plain);
    if (significant_digits(plain) > 15)
        throw std::invalid_argument("数字超过15位有效数字，无法精确保存: \"" + text + "\"");
    return value;
}

std::optional<double> read_money(const std::string& text) {
    const std::optional<double> value = read_number(text);
    if (!value) return value;
    const double cents = *value * 100;
    if (std::fabs(cents) >= kWholeLimit || std::fabs(cents - std::nearbyint(cents)) > 1e-6 + 1e-9 * std::fabs(cents))
        throw std::invalid_argument("金额只能精确到分: \"" + text + "\"");
    return to_decimals(*value, 2);
}

Date read_date(const std::string& text) {
    const std::string day = text.substr(0, text.find(' '));
    if (day.empty()) return Date();
    try {
        if (all_digits(day) && day.size() == 8)
            return Date(std::stoi(day.substr(0, 4)), std::stoi(day.substr(4, 2)), std::stoi(day.substr(6, 2)));
        size_t pos = 0;
        const int year = number_part(day, pos, 4);
        const char separator = pos < day.size() ? day[pos] : '\0';
        if (pos == 4 && (separator == '-' || separator == '/' || separator == '.')) {
            ++pos;
            const int month = number_part(day, pos, 2);
            if (month >= 0 && pos < day.size() && day[pos] == separator) {
                ++pos;
                const int dom = number_part(day, pos, 2);
                if (dom >= 0 && pos == day.size()) return Date(year, month, dom);
            }
        }
    } catch (const DateError&) {
    }
    throw std::invalid_argument("日期无效: \"" + text + "\"");
}

std::string read_code(const std::string& text) {
    if (all_digits(text) && text.size() < 6) return std::string(6 - text.size(), '0') + text;
    return text;
}

}  // namespace durafin::broker
