/*
 * ASCII trimming and case mapping, widths counted as GBK display columns, and conversion among
 * UTF-8, GBK and other charsets through iconv. Converters live in unique_ptrs that call
 * iconv_close; the GBK directions are kept one per thread and reset before each use, while other
 * charsets get a fresh converter per call. gbk_storable checks well-formedness first, then whether
 * GBK holds the text.
 */
#include "core/common/text.h"

#include <algorithm>

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace durafin {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
int utf8_length(unsigned char lead) {
    // Read from the lead byte's high bits: 110 gives 2, 1110 gives 3, 11110 gives 4; a
    // continuation byte or 0xF8 and above counts 1, so callers always advance.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

using Converter = std::unique_ptr<void, int (*)(iconv_t)>;

Converter open_converter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EncodingError(std::string("iconv 不支持 ") + from);
    return Converter(cd, iconv_close);
}

// Converts with an open converter, which starts from its initial state.
std::string convert_with(iconv_t cd, std::string_view in, bool lossy, const char* what) {
    // The null-input call clears any state a thread-local converter kept from a conversion that
    // stopped midway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
        // E2BIG only means the buffer filled; what was written is already appended, so the loop
        // goes on with an empty buffer.
        if (errno == E2BIG) continue;
        if (!lossy) throw EncodingError(std::string("文本不是有效的") + what + "编码");
        // Skip one offending byte (or the truncated tail) and mark it.
        out.push_back('?');
        // A multi-byte character GBK lacks may leave one '?' per byte, as each continuation byte
        // left is refused in turn.
        ++src;
        --left;
    }
    return out;
}

std::string convert(std::string_view in, const char* to, const char* from, bool lossy, const char* what) {
    return convert_with(open_converter(to, from).get(), in, lossy, what);
}

}  // namespace

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Unlike trim, cuts only spaces, and only on the right.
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
        // Any multi-byte sequence counts two columns, as a GBK character takes two bytes; a stray
        // byte counts one.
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
        // Stops before a character that would overrun the width or run past the text: "ab中" cut to
        // 3 keeps "ab".
        if (used + w > width || i + static_cast<size_t>(n) > utf8.size()) break;
        used += w;
        i += static_cast<size_t>(n);
    }
    return std::string(utf8.substr(0, i));
}

std::string pad_right(std::string_view utf8, int width) {
    std::string s = cut_gbk(utf8, width);
    // After the cut the text is at most `width` wide, so "ab中" padded to 3 is "ab" and one space.
    s.append(static_cast<size_t>(width - gbk_width(s)), ' ');
    return s;
}

std::string pad_left(std::string_view utf8, int width) {
    std::string s = cut_gbk(utf8, width);
    return std::string(static_cast<size_t>(width - gbk_width(s)), ' ') + s;
}

// One converter per thread and direction: foreign tables decode a name per row.
std::string gbk_to_utf8(std::string_view gbk, bool lossy) {
    thread_local Converter cd = open_converter("UTF-8", "GBK");
    return convert_with(cd.get(), gbk, lossy, "GBK");
}

std::string utf8_to_gbk(std::string_view utf8, bool lossy) {
    thread_local Converter cd = open_converter("GBK", "UTF-8");
    return convert_with(cd.get(), utf8, lossy, "UTF-8");
}

std::string charset_to_utf8(std::string_view bytes, const std::string& charset, bool lossy) {
    return convert(bytes, "UTF-8", charset.c_str(), lossy, charset.c_str());
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        int n = utf8_length(lead);
        // A continuation byte or 0xF8 and above cannot lead.
        if (n == 1 && lead >= 0x80) return false;
        if (i + static_cast<size_t>(n) > s.size()) return false;
        // 0x7F >> n keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        std::uint32_t code = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b >> 6) != 0x2) return false;
            code = (code << 6) | (b & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below 0x80, and so is refused as overlong.
        if (code < kSmallest[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// Whether GBK holds every character of well-formed UTF-8 text. One converter per thread,
// since every text written to a table passes here.
bool gbk_holds(std::string_view utf8) {
    thread_local Converter cd = open_converter("GBK", "UTF-8");
    try {
        convert_with(cd.get(), utf8, false, "UTF-8");
        return true;
    } catch (const EncodingError&) {
        return false;
    }
}

}  // namespace

std::string gbk_storable(std::string_view utf8) {
    // Pure ASCII is stored unchanged with no conversion.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);
    if (!is_valid_utf8(utf8)) throw std::invalid_argument("不是有效的UTF-8文本");
    if (gbk_holds(utf8)) return std::string(utf8);
    // Only when the whole text fails is it split, each well-formed sequence tested alone to name
    // the first one GBK lacks.
    for (size_t i = 0; i < utf8.size();) {
        size_t n = static_cast<size_t>(utf8_length(static_cast<unsigned char>(utf8[i])));
        if (!gbk_holds(utf8.substr(i, n)))
            throw std::invalid_argument("含有GBK编码不能表示的字符\"" + std::string(utf8.substr(i, n)) + "\"");
        i += n;
    }
    throw std::invalid_argument("不是有效的UTF-8文本");  // iconv refused a sequence is_valid_utf8 let pass
}

}  // namespace durafin
