/*
 * Reads and writes dBASE (.dbf) files through shapelib, with text kept as UTF-8 in the program. A
 * reader first checks the file's header, field descriptors and length itself (check_file), then
 * lets shapelib open it and refuses it if shapelib's counts differ from the checked ones. Text is
 * decoded by the file's encoding, found from a .cpg file or the header's code-page mark, with GBK
 * when neither names one. A writer builds the new file at "<path>.part.dbf" and renames it over
 * the path only in finish, so an abandoned or failed write leaves the target untouched. Each
 * shapelib call runs inside a ShapelibCall, which resets the per-thread hook state that the hooks
 * below fill in.
 */
#include "core/tables/dbase_file.h"

#include <iconv.h>
#include <shapefil.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/common/clock.h"
#include "core/common/text.h"

namespace durafin::tables {

// Holds shapelib's handle; DbfCloser closes it and then frees this wrapper.
struct DbfHandle {
    DBFHandle dbf;
};

namespace fs = std::filesystem;

namespace {

// ---- shapelib hooks ------------------------------------------------------------------------
// shapelib reports problems through a hook and opens files by names it derives itself
// ("<base>.dbf", then "<base>.cpg"). The hooks below keep its messages instead of printing
// them, notice short writes and failed closes it would ignore, and send its .dbf open to
// the file that was checked, whatever its name. The state is per thread because shapelib
// 1.5 hooks carry no user pointer.

thread_local const std::string* checked_dbf = nullptr;
// The messages gathered during the current ShapelibCall, joined by "; ", and cleared when the next
// one starts.
thread_local std::string hook_errors;

// Trims each message before joining, so "a" followed by " b\n" gives "a; b".
void note_error(const std::string& message) {
    if (!hook_errors.empty()) hook_errors += "; ";
    hook_errors += trim(message);
}

// Compares the last four bytes case-insensitively, so "QUOTE.DBF" matches; a name shorter than
// four bytes never does.
bool is_dbf_name(std::string_view name) {
    return name.size() >= 4 && to_lower_ascii(name.substr(name.size() - 4)) == ".dbf";
}

FILE* file_of(SAFile f) { return reinterpret_cast<FILE*>(f); }

// While a checked path is set, every .dbf name shapelib derives is replaced by that path; other
// names, such as the .cpg, are opened as shapelib derived them.
SAFile hook_open(const char* name, const char* access) {
    if (checked_dbf && is_dbf_name(name)) name = checked_dbf->c_str();
    return reinterpret_cast<SAFile>(std::fopen(name, access));
}

SAOffset hook_read(void* p, SAOffset size, SAOffset count, SAFile f) { return std::fread(p, size, count, file_of(f)); }

// A short write is recorded, so the surrounding ShapelibCall reports failure even where shapelib
// goes on without checking.
SAOffset hook_write(void* p, SAOffset size, SAOffset count, SAFile f) {
    SAOffset written = std::fwrite(p, size, count, file_of(f));
    if (written != count) note_error("写入失败");
    return written;
}

// fseek gives 0 on success and nonzero on failure, not a position; the offset is narrowed to long.
SAOffset hook_seek(SAFile f, SAOffset offset, int whence) {
    return static_cast<SAOffset>(std::fseek(file_of(f), static_cast<long>(offset), whence));
}

SAOffset hook_tell(SAFile f) { return static_cast<SAOffset>(std::ftell(file_of(f))); }
int hook_flush(SAFile f) { return std::fflush(file_of(f)); }

// A failed close is recorded; finish depends on this, because closing is when shapelib writes its
// last bytes.
int hook_close(SAFile f) {
    int r = std::fclose(file_of(f));
    if (r != 0) note_error("关闭文件失败");
    return r;
}

int hook_remove(const char* name) { return std::remove(name); }
void hook_error(const char* message) { note_error(message); }

// Starts from shapelib's defaults so that any hook not replaced here keeps its normal behaviour.
SAHooks make_hooks() {
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.FOpen = hook_open;
    h.FRead = hook_read;
    h.FWrite = hook_write;
    h.FSeek = hook_seek;
    h.FTell = hook_tell;
    h.FFlush = hook_flush;
    h.FClose = hook_close;
    h.Remove = hook_remove;
    h.Error = hook_error;
    return h;
}

// Built once, on first use, and shared by every call to shapelib.
SAHooks* hooks() {
    static SAHooks h = make_hooks();
    return &h;
}

// One call into shapelib: collects its messages and, for opening, names the checked file.
class ShapelibCall {
public:
    // Only the pointer is kept, so `dbf` must outlive the call. The destructor clears the path but
    // leaves the messages for later reading.
    explicit ShapelibCall(const std::string* dbf = nullptr) {
        checked_dbf = dbf;
        hook_errors.clear();
    }
    ~ShapelibCall() { checked_dbf = nullptr; }
    ShapelibCall(const ShapelibCall&) = delete;
    ShapelibCall& operator=(const ShapelibCall&) = delete;

    bool failed() const { return !hook_errors.empty(); }
    // Gives a fixed text when shapelib failed without reporting a message.
    std::string errors() const { return hook_errors.empty() ? "shapelib未说明原因" : hook_errors; }
};

// ---- checking a file before shapelib reads it ----------------------------------------------

constexpr int header_size = 32;
// readable_types are the types the reader's accessors accept; the other known types pass the check
// but are refused when a cell is read.
constexpr int descriptor_size = 32;
constexpr std::string_view readable_types = "CNFDL";
constexpr std::string_view other_known_types = "MIYBTGP0VQW";  // memo and binary fields

bool supported_version(unsigned char v) {
    constexpr std::array<unsigned char, 10> versions{0x02, 0x03, 0x30, 0x31, 0x32, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
    return std::find(versions.begin(), versions.end(), v) != versions.end();
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Reads `bytes` bytes at `at` as a little-endian number. For example, bytes 0x10 0x27 give 0x2710
// = 10000. Callers only read offsets within the 32-byte header.
unsigned le(const std::string& b, size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// The counts read from the header, later compared with what shapelib reports after opening.
struct Layout {
    int records = 0;
    int header_length = 0;
    int record_length = 0;
    int fields = 0;
};

// The size of `path`, once it is known to be a regular file long enough for a header.
std::uintmax_t checked_size(const std::string& path) {
    // Uses the error-code overloads, so a status that cannot be read is reported as a missing file
    // rather than thrown.
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) throw DbaseError(path, "文件不存在");
    if (!fs::is_regular_file(status)) throw DbaseError(path, "不是普通文件");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw DbaseError(path, "无法取得文件长度: " + ec.message());
    if (size < header_size) throw DbaseError(path, "文件只有" + std::to_string(size) + "字节, 不足32字节的文件头");
    return size;
}

// The header up to the first record, once version and header length are acceptable.
std::string read_header(const std::string& path, std::uintmax_t size, Layout& l) {
    std::ifstream in(path, std::ios::binary);
    std::string head(header_size, '\0');
    if (!in.read(head.data(), header_size)) throw DbaseError(path, "无法读取文件头");

    // dBASE 7 is named in its own message before the general version check runs.
    const auto version = static_cast<unsigned char>(head[0]);
    if (version == 0x8C || version == 0x04) throw DbaseError(path, "dBASE 7格式(版本字节" + hex(version) + ")不受支持");
    if (!supported_version(version)) throw DbaseError(path, "版本字节" + hex(version) + "不是支持的dBASE格式");

    // The record count is at offset 4 (4 bytes), the header length at 8 and the record length at
    // 10 (2 bytes each). Counts above INT_MAX are refused because Layout and shapelib use int.
    const unsigned records = le(head, 4, 4);
    if (records > INT_MAX) throw DbaseError(path, "记录数" + std::to_string(records) + "不合理");
    l.records = static_cast<int>(records);
    l.header_length = static_cast<int>(le(head, 8, 2));
    l.record_length = static_cast<int>(le(head, 10, 2));
    const std::string header_length = "文件头长度" + std::to_string(l.header_length);
    if (static_cast<std::uintmax_t>(l.header_length) > size)
        throw DbaseError(path, header_length + "超过文件长度" + std::to_string(size));
    // The header needs at least one byte past the fixed 32, for the 0x0D that ends the
    // descriptors.
    if (l.header_length < header_size + 1) throw DbaseError(path, header_length + "太小");

    // The rest of the header goes into the same string, so descriptor offsets count from the start
    // of the file.
    head.resize(static_cast<size_t>(l.header_length));
    if (!in.read(head.data() + header_size, l.header_length - header_size)) throw DbaseError(path, "无法读取字段描述");
    return head;
}

// Counts the field descriptors up to the 0x0D that ends them, checking each type and width
// and that the widths and the deletion flag make up the record length.
void check_fields(const std::string& path, const std::string& head, Layout& l) {
    const auto no_end = [&] {
        return DbaseError(path, "字段描述区没有结束标记0x0D (文件头长度" + std::to_string(l.header_length) + ")");
    };
    int pos = header_size, widths = 0;
    // Steps through 32-byte descriptors. With header length 97 and two fields, descriptors sit at
    // 32 and 64 and the terminator at 96. With header length 96, the descriptor at 64 leaves no
    // byte for a terminator and is refused.
    for (; pos < l.header_length && head[static_cast<size_t>(pos)] != 0x0D; pos += descriptor_size) {
        if (pos + descriptor_size >= l.header_length) throw no_end();
        const char* d = head.c_str() + pos;
        // The name is the first 11 bytes up to a NUL, decoded here only for messages; the reader
        // takes field names from shapelib later.
        const std::string name = gbk_to_utf8(std::string(d, strnlen(d, 11)), true);
        const char type = d[11];
        // Byte 16 is read unsigned, so widths run from 0 to 255.
        const int width = static_cast<unsigned char>(d[16]);
        if (readable_types.find(type) == std::string_view::npos &&
            other_known_types.find(type) == std::string_view::npos)
            throw DbaseError(path, "字段" + name + "的类型" + hex(static_cast<unsigned char>(type)) + "未知");
        if (width == 0) throw DbaseError(path, "字段" + name + "的宽度为0");
        widths += width;
        ++l.fields;
    }
    if (pos >= l.header_length) throw no_end();
    if (l.fields == 0) throw DbaseError(path, "文件没有字段");
    // A record is one deletion-flag byte followed by the fields; widths 10 and 8 need a record
    // length of 19.
    if (widths + 1 != l.record_length)
        throw DbaseError(path, "记录长度" + std::to_string(l.record_length) + "与字段宽度之和" +
                                   std::to_string(widths) + "加删除标记1字节不符");
}

// A file shorter than its header promises is refused, not read in part: a quote file cut
// short is an incomplete download or a copy taken while it was written.
void check_complete(const std::string& path, std::uintmax_t size, const Layout& l) {
    // The sizes are computed in uintmax_t so that records times record length cannot overflow int.
    // read_header has already ensured size ≥ header, and check_fields ensures record length ≥ 2.
    // Example: header 97, record 19 and 10 records need 287 bytes; a 250-byte file has (250−97)/19
    // = 8 complete records.
    const auto header = static_cast<std::uintmax_t>(l.header_length);
    const std::uintmax_t needed = header + static_cast<std::uintmax_t>(l.records) * l.record_length;
    if (size >= needed) return;
    const auto complete = (size - header) / static_cast<std::uintmax_t>(l.record_length);
    throw DbaseError(path, "文件被截断: 文件头声明" + std::to_string(l.records) + "条记录, 每条" +
                               std::to_string(l.record_length) + "字节, 应有" + std::to_string(needed) +
                               "字节, 实际只有" + std::to_string(size) + "字节 (" + std::to_string(complete) +
                               "条完整记录)");
}

// Checks that version, field list, record length and file size agree, so that shapelib
// only ever reads bytes that are there.
Layout check_file(const std::string& path) {
    // The order matters: each check relies on the one before it (the size bounds the header, the
    // header holds the fields, and the layout sets the needed length).
    const std::uintmax_t size = checked_size(path);
    Layout l;
    const std::string head = read_header(path, size, l);
    check_fields(path, head, l);
    check_complete(path, size, l);
    return l;
}

// ---- encodings -----------------------------------------------------------------------------

struct Charset {
    // The kind of encoding, plus the name passed to iconv.
    DbaseEncoding encoding;
    std::string name;
};

const Charset gbk{DbaseEncoding::Gbk, "GBK"};
const Charset utf8{DbaseEncoding::Utf8, "UTF-8"};

// Code-page marks (header byte 29). 0x57 is "the system ANSI code page", which on the
// machines that write files for this program is GBK.
Charset charset_of_mark(int mark) {
    static const std::map<int, std::string> pages{
        {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x13, "CP932"},  {0x26, "CP866"},  {0x4E, "CP949"},
        {0x4F, "CP950"},  {0x58, "CP1252"}, {0x59, "CP1252"}, {0x64, "CP852"},  {0x65, "CP866"},  {0x66, "CP865"},
        {0x67, "CP861"},  {0x6A, "CP737"},  {0x6B, "CP857"},  {0x78, "CP950"},  {0x79, "CP949"},  {0x7B, "CP932"},
        {0x7C, "CP874"},  {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"},
        {0xCB, "CP1253"}, {0xCC, "CP1257"}};
    // Mark 0xF0 is taken as UTF-8; marks in the table map to their iconv names.
    if (mark == 0xF0) return utf8;
    auto it = pages.find(mark);
    if (it == pages.end()) return gbk;  // 0x4D, 0x7A, 0x57, and marks nobody documents
    return {DbaseEncoding::Other, it->second};
}

// A .cpg names an encoding the way iconv does ("UTF-8", "ISO-8859-1") or by a Windows
// code-page number ("936", "1252").
Charset charset_of_cpg(std::string_view text) {
    // Compares case-insensitively after trimming. " 1252\n" becomes "CP1252", while "ISO-8859-1"
    // is passed on as written.
    const std::string name = trim(text), lower = to_lower_ascii(name);
    if (lower == "utf-8" || lower == "utf8" || lower == "65001") return utf8;
    if (lower == "936" || lower == "cp936" || lower == "gbk" || lower == "gb2312") return gbk;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        return {DbaseEncoding::Other, "CP" + name};
    return {DbaseEncoding::Other, name};
}

// shapelib gives the first line of a .cpg beside the file, else "LDID/<mark>", else nothing.
Charset charset_of(const char* code_page) {
    // When no code page is found, GBK is assumed.
    if (code_page == nullptr) return gbk;
    std::string_view cp(code_page);
    // The digits after "LDID/" are read as a decimal mark, so "LDID/240" gives 0xF0, which is
    // UTF-8.
    if (cp.starts_with("LDID/")) return charset_of_mark(std::atoi(code_page + 5));
    return charset_of_cpg(cp);
}

// decode returns such text without converting it.
bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ---- cell values ---------------------------------------------------------------------------

std::optional<double> parse_decimal(std::string_view s) {
    // The '+' is dropped because from_chars rejects it. Only digits, '.', '-', 'e' and 'E' are
    // allowed, and the whole text must be consumed. So "", "nan", " 1" and "1.5-2" all give
    // nullopt.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.find_first_not_of("0123456789.-eE") != std::string_view::npos) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Does not check its input; callers pass only ASCII digits.
int digits(std::string_view s, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// Formats in fixed notation and right-aligns with spaces to the width. For example, 3.14159 at
// width 8 with 2 decimals gives "    3.14", while -0.5 at width 4 gives "-0.50", which has 5
// characters and so returns "" (too wide).
std::string format_number(double v, int width, int decimals) {
    if (!std::isfinite(v)) return {};
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc() || end - buf > width) return {};
    return std::string(static_cast<size_t>(width - (end - buf)), ' ') + std::string(buf, end);
}

// An empty date writes an empty cell.
std::string yyyymmdd(const Date& d) {
    if (d.empty()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
    return buf;
}

std::string field_label(const DbaseField& f) { return "字段" + f.name; }

}  // namespace

void DbfCloser::operator()(DbfHandle* handle) const {
    DBFClose(handle->dbf);
    delete handle;
}

DbaseError::DbaseError(const std::string& path, const std::string& what)
    : std::runtime_error("dBASE文件 " + path + ": " + what) {}

// ---- reader --------------------------------------------------------------------------------

DbaseReader::DbaseReader(const std::string& path) : path_(path) {
    // The file is checked before shapelib sees it, and the ShapelibCall routes shapelib's .dbf
    // open to path_.
    const Layout layout = check_file(path_);
    ShapelibCall call(&path_);
    DBFHandle dbf = DBFOpenLL(path_.c_str(), "rb", hooks());
    if (dbf == nullptr) throw DbaseError(path_, "shapelib无法打开: " + call.errors());
    // The handle is owned at once, so any later throw in the constructor closes it.
    handle_.reset(new DbfHandle{dbf});
    // The file is read twice (checked, then opened); a quote feed rewriting it in between
    // would show here.
    if (DBFGetRecordCount(dbf) != layout.records || DBFGetFieldCount(dbf) != layout.fields ||
        dbf->nRecordLength != layout.record_length || dbf->nHeaderLength != layout.header_length)
        throw DbaseError(path_, "文件在打开过程中被改动");
    record_count_ = layout.records;

    // For an encoding that is neither GBK nor UTF-8, opening an iconv converter shows whether the
    // name is known, so an unknown encoding fails here rather than at the first non-ASCII cell.
    const Charset cs = charset_of(DBFGetCodePage(dbf));
    encoding_ = cs.encoding;
    charset_ = cs.name;
    if (encoding_ == DbaseEncoding::Other) {
        iconv_t cd = iconv_open("UTF-8", charset_.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) throw DbaseError(path_, "不认识的编码" + charset_);
        iconv_close(cd);
    }

    // Field names go through decode, which is why the encoding must be set first.
    for (int i = 0; i < layout.fields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DbaseField f;
        DBFGetFieldInfo(dbf, i, name, &f.width, &f.decimals);
        f.name = decode(name);
        f.type = DBFGetNativeFieldType(dbf, i);
        fields_.push_back(std::move(f));
    }
}

// Matches ASCII letters case-insensitively, returns the first match, and returns -1 when there is
// none.
int DbaseReader::field_index(std::string_view name) const {
    const std::string wanted = to_lower_ascii(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (to_lower_ascii(fields_[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

// Record numbers in messages start at 1.
std::string DbaseReader::where(int record, int field) const {
    return "第" + std::to_string(record + 1) + "条记录" + field_label(fields_[static_cast<size_t>(field)]);
}

bool DbaseReader::deleted(int record) const {
    if (record < 0 || record >= record_count_) throw std::out_of_range("记录号" + std::to_string(record) + "超出范围");
    ShapelibCall call;
    // A read failure shows up through the hook messages, not through the return value.
    const bool flagged = DBFIsRecordDeleted(handle_->dbf, record) != 0;
    if (call.failed()) throw DbaseError(path_, "第" + std::to_string(record + 1) + "条记录读取失败: " + call.errors());
    return flagged;
}

// The cell's bytes as shapelib gives them (blanks at both ends trimmed, cut at a NUL), for
// a field whose type is one of `types`.
std::string DbaseReader::raw(int record, int field, std::string_view types) const {
    if (record < 0 || record >= record_count_) throw std::out_of_range("记录号" + std::to_string(record) + "超出范围");
    if (field < 0 || field >= static_cast<int>(fields_.size()))
        throw std::out_of_range("字段号" + std::to_string(field) + "超出范围");
    const DbaseField& f = fields_[static_cast<size_t>(field)];
    // For example, reading number() from a C field throws instead of parsing its text.
    if (types.find(f.type) == std::string_view::npos)
        throw DbaseError(
            path_, field_label(f) + "是" + std::string(1, f.type) + "类型, 这里只能读" + std::string(types) + "类型");
    ShapelibCall call;
    const char* value = DBFReadStringAttribute(handle_->dbf, record, field);
    if (value == nullptr || call.failed()) throw DbaseError(path_, where(record, field) + "读取失败: " + call.errors());
    // shapelib's text is copied into the returned string.
    return value;
}

// ASCII is returned unchanged. UTF-8 that is not valid falls through to a charset_to_utf8
// conversion from "UTF-8".
std::string DbaseReader::decode(std::string_view bytes) const {
    if (ascii(bytes)) return std::string(bytes);
    if (encoding_ == DbaseEncoding::Gbk) return gbk_to_utf8(bytes, true);
    if (encoding_ == DbaseEncoding::Utf8 && is_valid_utf8(bytes)) return std::string(bytes);
    return charset_to_utf8(bytes, charset_, true);
}

// Accepts every readable type, so numbers, dates and logicals come back as their stored text.
std::string DbaseReader::text(int record, int field) const { return decode(raw(record, field, readable_types)); }

std::optional<double> DbaseReader::number(int record, int field) const {
    // A blank or unparsable numeric cell gives nullopt, not an error.
    return parse_decimal(raw(record, field, "NF"));
}

Date DbaseReader::date(int record, int field) const {
    const std::string s = raw(record, field, "D");
    // An empty cell or all zeros gives an empty Date, because find_first_not_of finds nothing in
    // either.
    if (s.find_first_not_of('0') == std::string::npos) return Date{};
    const bool eight_digits = s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos;
    try {
        // A DateError, for example for month 13, falls through to the throw below, as does text
        // that is not exactly eight digits.
        if (eight_digits) return Date(digits(s, 0, 4), digits(s, 4, 2), digits(s, 6, 2));
    } catch (const DateError&) {
    }
    throw DbaseError(path_, where(record, field) + "的日期无效: \"" + decode(s) + "\"");
}

std::optional<bool> DbaseReader::boolean(int record, int field) const {
    // Only the first character is read; a blank cell gives nullopt, as does any other letter or
    // '?'.
    const std::string s = raw(record, field, "L");
    if (s.empty()) return std::nullopt;
    switch (s[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n': return false;
        default: return std::nullopt;
    }
}

// ---- writer --------------------------------------------------------------------------------

namespace {

// Field definitions the writer accepts; the message says what is wrong, else "".
std::string field_problem(const DbaseField& f, const std::string& gbk_name) {
    // An empty name also covers a name that could not be converted to GBK. For N and F fields the
    // decimals must leave room for a digit and the point, so width 8 allows up to 6; 0 decimals
    // always passes.
    if (gbk_name.empty() || gbk_name.size() > 10) return "字段名应为1到10个GBK字节";
    switch (f.type) {
        case 'C': return f.width >= 1 && f.width <= 254 ? "" : "C字段宽度应为1到254";
        case 'N':
        case 'F':
            if (f.width < 1 || f.width > 20) return "数值字段宽度应为1到20";
            return f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2) ? "" : "小数位数与宽度不符";
        case 'D': return f.width == 8 ? "" : "D字段宽度应为8";
        case 'L': return f.width == 1 ? "" : "L字段宽度应为1";
        default: return "不能写入类型" + std::string(1, f.type);
    }
}

}  // namespace

// The part file sits beside the target.
DbaseWriter::DbaseWriter(std::string path, std::vector<DbaseField> fields)
    : path_(std::move(path)), part_path_(path_ + ".part.dbf"), fields_(std::move(fields)) {
    if (fields_.empty()) throw DbaseError(path_, "没有字段");
    std::vector<std::string> gbk_names;
    for (const DbaseField& f : fields_) {
        std::string name;
        try {
            name = utf8_to_gbk(f.name);
        } catch (const EncodingError&) {
        }
        std::string problem = field_problem(f, name);
        // Names are compared case-insensitively on their GBK bytes, after the field's own check,
        // so a duplicate is reported over any other problem.
        for (const std::string& earlier : gbk_names)
            if (to_lower_ascii(earlier) == to_lower_ascii(name)) problem = "字段名重复";
        if (!problem.empty()) throw DbaseError(path_, field_label(f) + ": " + problem);
        gbk_names.push_back(name);
    }

    ShapelibCall call;
    // errno is cleared so that strerror reports only a failure from this create.
    errno = 0;
    // The file is created at the part path, with its code-page mark given as an LDID string.
    DBFHandle dbf = DBFCreateLL(part_path_.c_str(), "LDID/77", hooks());
    if (dbf == nullptr)
        throw DbaseError(path_, "无法创建 " + part_path_ + ": " + (errno ? std::strerror(errno) : call.errors()));
    handle_.reset(new DbfHandle{dbf});
    // Stamps today's date in the header, with the year counted from 1900.
    const Date today = SystemClock().today();
    DBFSetLastModifiedDate(dbf, today.year() - 1900, today.month(), today.day());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const DbaseField& f = fields_[i];
        // fail closes and deletes the part file before throwing.
        if (DBFAddNativeFieldType(dbf, gbk_names[i].c_str(), f.type, f.width, f.decimals) < 0 || call.failed())
            fail(field_label(f) + "无法加入: " + call.errors());
    }
}

// A writer dropped without finish still holds its handle; it closes it and deletes the part file,
// leaving the target as it was. After finish or fail the handle is null, so nothing happens.
DbaseWriter::~DbaseWriter() {
    if (!handle_) return;
    handle_.reset();
    std::error_code ec;
    fs::remove(part_path_, ec);
}

// Closes before removing, then throws.
void DbaseWriter::fail(const std::string& what) {
    handle_.reset();
    std::error_code ec;
    fs::remove(part_path_, ec);
    throw DbaseError(path_, what);
}

// The bytes of one cell, checked against its field.
std::string DbaseWriter::cell(int row, int field, const DbaseValue& value) const {
    // The label says where the value was, with the row counted from 1.
    const DbaseField& f = fields_[static_cast<size_t>(field)];
    const std::string at = "第" + std::to_string(row + 1) + "条记录" + field_label(f);
    // A missing value is blank, or '?' for an L field.
    if (std::holds_alternative<std::monostate>(value)) return f.type == 'L' ? "?" : "";
    if (f.type == 'C' && std::holds_alternative<std::string>(value)) {
        const std::string& s = std::get<std::string>(value);
        std::string bytes;
        try {
            bytes = utf8_to_gbk(s);
        } catch (const EncodingError&) {
            throw DbaseError(path_, at + "的文本含有GBK没有的字符: \"" + s + "\"");
        }
        if (bytes.find('\0') != std::string::npos) throw DbaseError(path_, at + "的文本含有NUL字符");
        // The width counts GBK bytes, not characters, so five Chinese characters take 10 bytes.
        if (static_cast<int>(bytes.size()) > f.width)
            throw DbaseError(path_, at + "的文本\"" + s + "\"有" + std::to_string(bytes.size()) + "字节, 超过宽度" +
                                        std::to_string(f.width));
        return bytes;
    }
    if ((f.type == 'N' || f.type == 'F') && std::holds_alternative<double>(value)) {
        std::string s = format_number(std::get<double>(value), f.width, f.decimals);
        if (s.empty())
            throw DbaseError(path_, at + "的数值" + std::to_string(std::get<double>(value)) + "放不进宽度" +
                                        std::to_string(f.width) + "、" + std::to_string(f.decimals) + "位小数");
        return s;
    }
    if (f.type == 'D' && std::holds_alternative<Date>(value)) return yyyymmdd(std::get<Date>(value));
    if (f.type == 'L' && std::holds_alternative<bool>(value)) return std::get<bool>(value) ? "T" : "F";
    // Reached when the value's kind does not match the field's type.
    throw DbaseError(path_, at + "的值与字段类型" + std::string(1, f.type) + "不符");
}

// Every cell is converted before any is written, so a bad value throws with nothing of the row
// written and rows_ unchanged. A shapelib failure instead abandons the whole file through fail.
void DbaseWriter::append(const std::vector<DbaseValue>& row) {
    if (!handle_) throw DbaseError(path_, "写入已经结束");
    if (row.size() != fields_.size())
        throw DbaseError(
            path_, "一条记录应有" + std::to_string(fields_.size()) + "个值, 给了" + std::to_string(row.size()) + "个");
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size(); ++i) cells.push_back(cell(rows_, static_cast<int>(i), row[i]));

    ShapelibCall call;
    // rows_ is the index of the next record, so each row goes after the last.
    for (size_t i = 0; i < cells.size(); ++i)
        if (!DBFWriteAttributeDirectly(handle_->dbf, rows_, static_cast<int>(i), cells[i].data()) || call.failed())
            fail("第" + std::to_string(rows_ + 1) + "条记录写入失败: " + call.errors());
    ++rows_;
}

// Closing inside a ShapelibCall catches a write or close failure reported by the hooks. Only then
// is the part file renamed over the target. A .cpg beside the target is then removed, in either
// spelling, because the reader looks for a .cpg first, so a leftover one would decide how the new
// file is decoded. After finish the handle is null, so further calls throw and the destructor does
// nothing.
void DbaseWriter::finish() {
    if (!handle_) throw DbaseError(path_, "写入已经结束");
    {
        ShapelibCall call;
        handle_.reset();
        if (call.failed()) {
            std::error_code ec;
            fs::remove(part_path_, ec);
            throw DbaseError(path_, "写入失败: " + call.errors());
        }
    }
    std::error_code ec;
    fs::rename(part_path_, path_, ec);
    if (ec) {
        fs::remove(part_path_, ec);
        throw DbaseError(path_, "无法写入: " + ec.message());
    }
    for (const char* ext : {".cpg", ".CPG"}) {
        fs::remove(fs::path(path_).replace_extension(ext), ec);
        if (ec) throw DbaseError(path_, "无法删除旧的" + std::string(ext) + "文件: " + ec.message());
    }
}

}  // namespace durafin::tables
