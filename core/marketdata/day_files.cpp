/*
 * Finds and reads a quote source's daily bar files and code tables. A QuoteSource built from a
 * settings record gives the directory, the naming pieces and the record layout. day_layout checks
 * the record length and price encoding, and day_file builds a path from the source key and code
 * and resolves it ignoring case. last_close then decodes the four price bytes at offset 16 of the
 * file's final record. test_day_format finds a length and encoding by asking the user to recognise
 * the latest date and price.
 */
#include "core/marketdata/day_files.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::marketdata {

namespace fs = std::filesystem;

namespace {

// Only ASCII letters and digits pass, so a code can bring no separator or dot into the built path;
// an empty code fails.
bool plain_code(const std::string& code) {
    if (code.empty()) return false;
    for (unsigned char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// The composite index is read from the file of "000001".
std::string index_alias(const std::string& code) { return code == "699001" || code == "999" ? "000001" : code; }

// Chooses the path by source key and code length. For key slon, code 600000 is longer than four
// characters and gives \data\sh\day\600000.day.
std::string relative_day_file(const QuoteSource& s, const std::string& code) {
    const std::string key = s.key();
    const bool is_long = code.size() > 4;
    if (key == "hjin") return (is_long ? "\\exe\\lineday\\sh\\sh" : "\\exe\\lineday\\sz\\sz") + code + ".psd";
    if (key == "slon") return (is_long ? "\\data\\sh\\day\\" : "\\data\\sz\\day\\") + code + ".day";
    if (key == "eye98") return (is_long ? "\\stkdt\\ha" : "\\stkdt\\za") + code + ".dat";
    if (key == "qlong") {
        if (code.size() <= 4 || code >= "999998") return "\\hkse\\day\\" + code + ".1dy";
        // Codes compare as text, so 000001 to 499999, except 000300, go to sznse and all others to
        // shase through index_alias.
        if (code >= "000001" && code <= "499999" && code != "000300") return "\\sznse\\day\\" + code + ".day";
        return "\\shase\\day\\" + index_alias(code) + ".day";
    }
    if (code.size() <= 4) return "\\hkse\\day\\" + code + ".day";
    if (code >= "0000001" && code < "499999" && code != "000300")
        return s.szsubpath + "\\" + s.szhead + code + "." + s.tail;
    return s.shsubpath + "\\" + s.shhead + index_alias(code) + "." + s.tail;
}

// Assembles the bytes little-endian whatever the host order, then copies the bits into a signed
// value, so four 0xFF bytes give -1.
std::int32_t int_at(const unsigned char* b) {
    std::uint32_t u = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    std::int32_t n;
    std::memcpy(&n, &u, 4);
    return n;
}

float float_at(const unsigned char* b) {
    std::int32_t n = int_at(b);
    float f;
    std::memcpy(&f, &n, 4);
    return f;
}

// The price held in the 4 bytes under encoding `type`.
double decode_price(const unsigned char* b, int type) {
    switch (type) {
        case 0: return float_at(b);
        // Type 1 stores the complement: bytes read by int_at as -1001 give 1000 x 0.001 = 1.0.
        case 1: return static_cast<double>(~int_at(b)) * 0.001;
        case 2: return static_cast<double>(int_at(b)) * 0.01;
        default: return static_cast<double>(int_at(b)) * 0.001;
    }
}

// A missing or unreadable file yields an empty string, and so no records.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field of a record: the bytes up to the first NUL, blanks at both ends removed.
std::string field(const std::string& record, int start, int length) {
    // Start is 1-based: start 3 with length 20 takes bytes 2 to 21. read_code_table has already
    // checked that the field lies inside the record.
    std::string bytes = record.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
    bytes = bytes.substr(0, bytes.find('\0'));
    return trim(gbk_to_utf8(bytes, true));
}

// Delphi's "#.##": at most two decimals, no zero before the point, nothing for zero.
std::string hash_format(double x) {
    // Non-finite input shows as ?; 0.5 gives .5, -0.25 gives -.25, and anything formatting as 0
    // gives an empty string.
    if (!std::isfinite(x)) return "?";
    std::string s = at_most_decimals(x, 2);
    if (s == "0" || s == "-0") return "";
    if (s.rfind("0.", 0) == 0) return s.substr(1);
    if (s.rfind("-0.", 0) == 0) return "-" + s.substr(2);
    return s;
}

}  // namespace

QuoteSource QuoteSource::from_record(const tables::Record& r) {
    QuoteSource s;
    s.row_id = r.row_id();
    s.hqcode = r.text("HQCODE"), s.hqname = r.text("HQNAME"), s.shsubpath = r.text("SHSUBPATH");
    s.szsubpath = r.text("SZSUBPATH"), s.note = r.text("NOTE"), s.now = r.boolean("NOW");
    s.szhead = r.text("SZHEAD"), s.shhead = r.text("SHHEAD"), s.tail = r.text("TAIL");
    s.length = r.number("LENGTH"), s.type = r.text("TYPE"), s.szsubtab = r.text("SZSUBTAB");
    auto small = [&](const char* f) { return static_cast<int>(r.integer(f)); };
    s.szc1 = small("SZC1"), s.szclen = small("SZCLEN"), s.szn1 = small("SZN1"), s.sznlen = small("SZNLEN");
    s.szlen = small("SZLEN"), s.shsubtab = r.text("SHSUBTAB"), s.shc1 = small("SHC1"), s.shclen = small("SHCLEN");
    s.shn1 = small("SHN1"), s.shnlen = small("SHNLEN"), s.shlen = small("SHLEN");
    s.szcodefile = r.text("SZCODEFILE"), s.shcodefile = r.text("SHCODEFILE"), s.path = r.text("PATH");
    return s;
}

std::string QuoteSource::key() const { return to_lower_ascii(trim(hqcode)); }

std::pair<int, int> day_layout(const QuoteSource& s) {
    const std::string type = trim(s.type);
    // The length must be a whole number from 20 to 1048576, because the price occupies bytes 16 to
    // 19 of a record. The type must be a single digit from 0 to 3.
    if (!(s.length >= 20 && s.length <= 1 << 20) || s.length != std::floor(s.length))
        throw SourceLayoutError("行情数据源" + s.hqcode + "的K线文件记录长度" + general_format(s.length) +
                                "不对(至少20字节)，请先做K线文件格式测试");
    if (type.size() != 1 || type[0] < '0' || type[0] > '3')
        throw SourceLayoutError("行情数据源" + s.hqcode + "的价格数据类型\"" + type +
                                "\"不对(0到3)，请先做K线文件格式测试");
    return {static_cast<int>(s.length), type[0] - '0'};
}

// Walks the relative path one part at a time. Where a part does not exist as spelled, the first
// directory entry equal to it ignoring ASCII case replaces it. If none matches, the spelled name
// stays, so the result may not exist.
fs::path path_ignoring_case(const fs::path& dir, const std::string& relative) {
    std::string rel = relative;
    for (char& c : rel)
        if (c == '\\') c = '/';
    fs::path at = dir;
    size_t from = 0;
    while (from <= rel.size()) {
        size_t to = rel.find('/', from);
        if (to == std::string::npos) to = rel.size();
        const std::string part = rel.substr(from, to - from);
        from = to + 1;
        if (part.empty() || part == ".") continue;
        std::error_code ec;
        fs::path next = at / part;
        if (!fs::exists(next, ec))
            for (const fs::directory_entry& e : fs::directory_iterator(at, ec))
                if (to_lower_ascii(e.path().filename().string()) == to_lower_ascii(part)) {
                    next = e.path();
                    break;
                }
        at = next;
    }
    return at;
}

std::optional<fs::path> day_file(const QuoteSource& s, const std::string& code_in) {
    const std::string code = trim(code_in);
    if (!plain_code(code)) return std::nullopt;
    return path_ignoring_case(trim(s.path), relative_day_file(s, code));
}

double last_close(const fs::path& file, int length, int type) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A failed size query, a file shorter than one record or a length under 20 gives kNoPrice.
    if (ec || size < static_cast<std::uintmax_t>(length) || length < 20) return kNoPrice;
    std::ifstream in(file, std::ios::binary);
    unsigned char b[4];
    // Seeks into the last whole record counted from the end. For a 3200-byte file with 32-byte
    // records, that record starts at 3168 and the price at 3184.
    in.seekg(static_cast<std::streamoff>(size - static_cast<std::uintmax_t>(length) + 16));
    if (!in.read(reinterpret_cast<char*>(b), 4)) return kNoPrice;
    const double price = decode_price(b, type);
    if (!std::isfinite(price)) return kNoPrice;
    try {
        // Rounds to cents half to even: 0.125 x 100 = 12.5 becomes 12, giving 0.12. A product out
        // of round_half_even's range gives kNoPrice.
        return static_cast<double>(round_half_even(price * 100)) / 100;
    } catch (const NumberOutOfRange&) {
        return kNoPrice;
    }
}

double readprice(const QuoteSource& s, const std::string& code) {
    // A bad source layout throws before any file is touched, while a bad code or a missing file
    // gives kNoPrice.
    const auto [length, type] = day_layout(s);
    const std::optional<fs::path> file = day_file(s, code);
    return file ? last_close(*file, length, type) : kNoPrice;
}

std::optional<std::vector<CodeTable>> code_tables(const QuoteSource& s) {
    const std::string key = s.key();
    // eye98 has no code tables, and hjin, ml30 and slon have fixed layouts. Any other key builds
    // its tables from its own fields, adding the second one only when a second code file is named.
    if (key == "eye98") return std::nullopt;
    if (key == "hjin") return std::vector<CodeTable>{{"\\sz.cod", {3, 20, 8, 10, 6}}, {"\\sh.cod", {3, 20, 8, 10, 6}}};
    if (key == "ml30") return std::vector<CodeTable>{{"\\sse\\nametbl.dat", {8, 81, 9, 18, 6}}};
    if (key == "slon")
        return std::vector<CodeTable>{{"\\cfg\\stock.sza", {1, 18, 8, 5, 4}},
                                      {"\\cfg\\stock.szb", {1, 18, 8, 5, 4}},
                                      {"\\cfg\\stock.szc", {1, 18, 8, 5, 4}},
                                      {"\\cfg\\stock.sha", {1, 20, 8, 7, 6}},
                                      {"\\cfg\\stock.shc", {1, 20, 6, 9, 8}}};
    std::vector<CodeTable> t{{s.szsubtab + "\\" + s.szcodefile, {s.szc1, s.szlen, s.sznlen, s.szn1, s.szclen}}};
    if (!trim(s.shcodefile).empty())
        t.push_back({s.shsubtab + "\\" + s.shcodefile, {s.shc1, s.shlen, s.shnlen, s.shn1, s.shclen}});
    return t;
}

std::vector<std::pair<std::string, std::string>> read_code_table(const fs::path& file, const CodeLayout& l) {
    // Each field needs a start of at least 1, and its last byte must fall within the record
    // length.
    auto inside = [&](int start, int length) { return start >= 1 && length >= 1 && start - 1 + length <= l.length; };
    if (l.length < 1 || !inside(l.code_start, l.code_length) || !inside(l.name_start, l.name_length))
        throw std::invalid_argument("代码表文件" + file.string() + "的代码或名称位置超出记录长度" +
                                    std::to_string(l.length));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("找不到文件" + file.string() + ",请检查!");
    const std::string bytes = read_bytes(file);
    std::vector<std::pair<std::string, std::string>> out;
    const size_t n = static_cast<size_t>(l.length);
    // Only whole records are read; trailing bytes short of a record are ignored.
    for (size_t at = 0; at + n <= bytes.size(); at += n) {
        const std::string record = bytes.substr(at, n);
        out.emplace_back(field(record, l.code_start, l.code_length), field(record, l.name_start, l.name_length));
    }
    return out;
}

// For each length n from 24 to 45, the four bytes starting n bytes before the end are offered as
// the latest date, and the first the user confirms sets the length. A second pass offers the
// complemented value. The price of that last record is then shown in encodings 0, 3, 2 and 1, and
// the first confirmed sets the type. Checking n against the size keeps each read inside the file.
DayFormat test_day_format(const fs::path& file, Prompter& p) {
    const std::string bytes = read_bytes(file);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    DayFormat found;
    for (int n = 24; n <= 45 && static_cast<size_t>(n) <= size && !found.length; ++n)
        if (p.ask(std::to_string(int_at(data + size - n)) + "这是最近日期吗? 请仔细回答!")) {
            p.inform("记录长度是" + std::to_string(n));
            found.length = n;
        }
    for (int n = 24; n <= 45 && static_cast<size_t>(n) <= size && !found.length; ++n)
        if (p.ask(std::to_string(~int_at(data + size - n)) + "  这是最近日期吗? 请仔细回答!")) {
            p.inform("记录长度是" + std::to_string(n) + ";可能是胜龙格式.");
            found.length = n;
        }
    if (!found.length) {
        p.inform("没法找到日期字段,放弃测试");
        return found;
    }
    const unsigned char* price = data + size - *found.length + 16;
    struct Reading {
        int type;
        std::string question, answer;
    };
    const Reading readings[] = {
        {0, hash_format(decode_price(price, 0)) + "   这是最近价格吗? 请仔细回答!", "价格数据类型是0,和汇金相同"},
        {3, general_format(decode_price(price, 3)) + "这是最近价格吗?", "价格数据类型是3,和钱龙相同"},
        {2, general_format(decode_price(price, 2)) + "这是最近价格吗?", "价格数据类型是2, 和慧眼,建功相同"},
        {1, general_format(decode_price(price, 1)) + "这是最近价格吗?", "价格数据类型是1, 和胜龙相同"}};
    for (const Reading& r : readings)
        if (p.ask(r.question)) {
            p.inform(r.answer);
            found.type = r.type;
            return found;
        }
    p.inform("抱歉,要么记录长度错了,要么你骗我,要么因为我能耐有限, 只好放弃!");
    return found;
}

}  // namespace durafin::marketdata
