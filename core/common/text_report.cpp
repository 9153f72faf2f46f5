/*
 * Formats report cells by GBK width, so a Chinese character takes two columns and an ASCII one
 * takes one; none of these helpers cuts text that is wider than its column. write_report stages
 * the lines in a ".part" file and renames it over the target.
 */
#include "core/common/text_report.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/common/display.h"
#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin {

namespace fs = std::filesystem;

std::string report_pad(std::string text, int width) {
    const int w = gbk_width(text);
    // Example: "基金" has GBK width 4, so at width 10 six blanks follow it.
    if (w < width) text.append(static_cast<size_t>(width - w), ' ');
    return text;
}

std::string report_cell(std::string_view text, int width) { return report_pad(trim(text), width); }

std::string report_right(std::string_view text, int width) {
    std::string t = trim(text);
    const int w = gbk_width(t);
    return w < width ? std::string(static_cast<size_t>(width - w), ' ') + t : t;
}

std::string report_centre(std::string_view text, int width) {
    const int w = gbk_width(text);
    // Blanks go only before the text: width 10 and a text of width 3 give three leading blanks and
    // none after.
    return (w < width ? std::string(static_cast<size_t>((width - w) / 2), ' ') : std::string()) + std::string(text);
}

std::string report_money_cell(double x) { return report_right(show_money(x), kMoneyColumn); }

std::string report_rule() {
    std::string s;
    // Each dash counts two GBK bytes, so the rule is 98 wide.
    for (int i = 0; i < 49; ++i) s += "—";
    return s;
}

std::string report_stamp(const DateTime& at) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", at.hour, at.minute, at.second);
    return at.date.iso() + " " + time;
}

void write_report(const fs::path& file, const std::vector<std::string>& lines) {
    const fs::path part = fs::path(file).concat(".part");
    std::error_code ec;
    // Errors here are ignored; a folder that could not be made shows up as the stream failure
    // below.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) out << line << '\n';
        out.close();
        if (!out) {
            fs::remove(part, ec);
            throw std::runtime_error("无法写入报告文件" + file.string());
        }
    }
    fs::rename(part, file, ec);
    if (ec) {
        fs::remove(part, ec);
        throw std::runtime_error("无法写入报告文件" + file.string());
    }
}

}  // namespace durafin
