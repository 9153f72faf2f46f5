#include "core/common/text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace durafin {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
int utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

std::string convert(std::string_view in, const char* to, const char* from, bool lossy,
                    const char* what) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EncodingError(std::string("iconv 不支持 ") + from);
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (!lossy) throw EncodingError(std::string("文本不是有效的") + what + "编码");
        // Skip one offending byte (or the truncated tail) and mark it.
        out.push_back('?');
        ++src;
        --left;
    }
    return out;
}

}  // namespace

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string trim_right(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return std::string(s.substr(0, e));
}

std::string to_lower_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string to_upper_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

int gbk_width(std::string_view utf8) {
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        int n = utf8_length(static_cast<unsigned char>(utf8[i]));
        width += n == 1 ? 1 : 2;
        i += static_cast<size_t>(n);
    }
    return width;
}

std::string cut_gbk(std::string_view utf8, int width) {
    int used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        int n = utf8_length(static_cast<unsigned char>(utf8[i]));
        int w = n == 1 ? 1 : 2;
        if (used + w > width || i + static_cast<size_t>(n) > utf8.size()) break;
        used += w;
        i += static_cast<size_t>(n);
    }
    return std::string(utf8.substr(0, i));
}

std::string pad_right(std::string_view utf8, int width) {
    std::string s = cut_gbk(utf8, width);
    s.append(static_cast<size_t>(width - gbk_width(s)), ' ');
    return s;
}

std::string pad_left(std::string_view utf8, int width) {
    std::string s = cut_gbk(utf8, width);
    return std::string(static_cast<size_t>(width - gbk_width(s)), ' ') + s;
}

std::string gbk_to_utf8(std::string_view gbk, bool lossy) {
    return convert(gbk, "UTF-8", "GBK", lossy, "GBK");
}

std::string utf8_to_gbk(std::string_view utf8, bool lossy) {
    return convert(utf8, "GBK", "UTF-8", lossy, "UTF-8");
}

std::string charset_to_utf8(std::string_view bytes, const std::string& charset, bool lossy) {
    return convert(bytes, "UTF-8", charset.c_str(), lossy, charset.c_str());
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        int n = utf8_length(lead);
        if (n == 1 && lead >= 0x80) return false;
        if (i + static_cast<size_t>(n) > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) >> 6) != 0x2) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace durafin
