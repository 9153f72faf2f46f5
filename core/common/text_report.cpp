#include "core/common/text_report.h"

#include <cstdio>

#include "core/common/text.h"

namespace durafin {

std::string report_pad(std::string text, int width) {
    const int w = gbk_width(text);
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
    return (w < width ? std::string(static_cast<size_t>((width - w) / 2), ' ') : std::string()) + std::string(text);
}

std::string report_rule() {
    std::string s;
    for (int i = 0; i < 49; ++i) s += "—";
    return s;
}

std::string report_stamp(const DateTime& at) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", at.hour, at.minute, at.second);
    return at.date.iso() + " " + time;
}

}  // namespace durafin
