/*
 * Reads a Paradox table file into a ParadoxTable. read_paradox loads the file's bytes, and
 * read_paradox_bytes checks the header by hand (table type, version, block size, field count,
 * record size, encryption words and the data-block chain) before pxlib touches anything. Only then
 * does it open a private copy of the bytes as a memory FILE for a Reader. Reader drives pxlib: it
 * opens the document, checks every field against expected_length and the record size, then turns
 * each record into cells by field name, with text converted to UTF-8. Every fault throws
 * ParadoxError naming the file, with any pxlib messages that collect_error gathered appended.
 */
#include "core/tables/paradox_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <paradox.h>
}

#include "core/common/text.h"

namespace durafin::tables {

namespace {

constexpr long kDayNumberOfYearZero = 1721425;  // Paradox counts days from 1 January of year 1

// pxlib's error callback: `data` is the Reader's errors_ string, so several messages from one read
// are joined with "; " into the text that fail() appends.
void collect_error(pxdoc_t*, int, const char* message, void* data) {
    auto* text = static_cast<std::string*>(data);
    if (!text->empty()) *text += "; ";
    *text += message;
}

// The length a field of this type must have; -1 for any length in 1..255, 0 for a type
// whose values are not read (memos, blobs, times, BCD), which may have any length.
int expected_length(int type) {
    // -2 marks a type code this reader does not know, and read() refuses the file for it.
    // Fixed-size types must match exactly: a Long of length 4 passes, a Long of length 2 fails.
    switch (type) {
        case pxfAlpha:
        case pxfBytes: return -1;
        case pxfDate:
        case pxfLong:
        case pxfAutoInc: return 4;
        case pxfShort: return 2;
        case pxfCurrency:
        case pxfNumber: return 8;
        case pxfLogical: return 1;
        case pxfMemoBLOb:
        case pxfBLOb:
        case pxfFmtMemoBLOb:
        case pxfOLE:
        case pxfGraphic:
        case pxfTime:
        case pxfTimestamp:
        case pxfBCD: return 0;
        default: return -2;  // unknown
    }
}

// Code page 0 (none named) and 936 both read as GBK. Any other page becomes "CP" plus its number,
// for example 1252 gives "CP1252".
std::string charset_of(int code_page) {
    return code_page == 0 || code_page == 936 ? "GBK" : "CP" + std::to_string(code_page);
}

// Owns the memory FILE and the pxlib document for one read. It is built and used in a single
// expression, so the byte copy under the FILE outlives it.
class Reader {
public:
    // Opening happens in read(): a constructor that throws would leave this destructor unrun.
    Reader(FILE* fp, std::string name, size_t bytes) : fp_(fp), name_(std::move(name)), bytes_(bytes) {
        // errors_ is passed as the callback's data, so pxlib messages land there from the first
        // call on.
        px_ = PX_new3(collect_error, nullptr, nullptr, nullptr, &errors_);
    }
    ~Reader() {
        // After a failed open pxlib has freed parts of the document without clearing them:
        // deleting it would free them again, so that document is left (a small leak on a
        // file the header check let through).
        if (px_ && opened_) {
            PX_close(px_);
            PX_delete(px_);
        }
        // The FILE is closed on every path, whether or not pxlib opened it.
        std::fclose(fp_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // On success opened_ is set, and only then does the destructor close and delete the pxlib
    // document.
    ParadoxTable read() {
        if (!px_ || PX_open_fp(px_, fp_) < 0) fail("无法读取");
        opened_ = true;
        ParadoxTable t;
        const pxhead_t* head = px_->px_head;  // encryption was refused by the header check
        t.version = head->px_fileversion;
        t.code_page = head->px_doscodepage;
        const int count = PX_get_num_fields(px_);
        const pxfield_t* fields = PX_get_fields(px_);
        // The field lengths are summed and must equal pxlib's record size. For example, fields of
        // 10 and 4 bytes need a record size of 14.
        int size = 0;
        for (int i = 0; i < count; ++i) {
            const int type = static_cast<unsigned char>(fields[i].px_ftype), length = fields[i].px_flen;
            const int expected = expected_length(type);
            if (expected == -2 || (expected == -1 && (length < 1 || length > 255)) ||
                (expected > 0 && length != expected))
                fail("的字段" + std::string(fields[i].px_fname ? fields[i].px_fname : "?") + "类型或长度不对");
            t.fields.push_back({fields[i].px_fname ? fields[i].px_fname : "", type, length});
            size += length;
        }
        if (size != PX_get_recordsize(px_)) fail("的记录长度和字段不符");
        const std::string charset = charset_of(t.code_page);
        std::vector<char> data(static_cast<size_t>(size));
        const int records = PX_get_num_records(px_);
        // A file cannot hold more records than its size allows. For example, 6144 bytes with
        // 14-byte records allows at most 438, so a larger or negative count from the header is
        // refused before the loop.
        if (records < 0 || static_cast<size_t>(records) > bytes_ / static_cast<size_t>(size)) fail("的记录数不对");
        for (int n = 0; n < records; ++n) {
            // The record buffer is reused: each record is converted into cells before the next one
            // is read into it.
            if (!PX_get_record(px_, n, data.data())) fail("的第" + std::to_string(n + 1) + "条记录读不出");
            t.records.push_back(record(t.fields, data.data(), charset));
        }
        return t;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw ParadoxError("Paradox文件" + name_ + what + (errors_.empty() ? "" : ": " + errors_));
    }

    // The data pointer advances by each field's length whether or not a value came out, so later
    // fields keep their offsets.
    ParadoxRecord record(const std::vector<ParadoxField>& fields, char* data, const std::string& charset) {
        ParadoxRecord r;
        for (const ParadoxField& f : fields) {
            // A field whose value is empty or unread is left out of the map rather than stored as
            // a default.
            if (auto value = cell(f, data, charset)) r[f.name] = std::move(*value);
            data += f.length;
        }
        return r;
    }

    std::optional<Cell> cell(const ParadoxField& f, char* data, const std::string& charset) {
        switch (f.type) {
            case pxfAlpha: {
                char* value = nullptr;
                // A non-positive return or a null string means no value. The string pxlib
                // allocated is copied and then freed through the document's own allocator.
                if (PX_get_data_alpha(px_, data, f.length, &value) <= 0 || !value) return std::nullopt;
                std::string bytes(value);
                px_->free(px_, value);
                try {
                    return Cell(charset_to_utf8(bytes, charset));
                } catch (const std::exception&) {
                    fail("的字段" + f.name + "不是" + charset + "文本");
                }
            }
            case pxfDate: {
                long days = 0;
                if (PX_get_data_long(px_, data, f.length, &days) <= 0) return std::nullopt;
                int year = 0, month = 0, day = 0;
                // Stored days plus the offset give the day number that PX_SdnToGregorian expects.
                PX_SdnToGregorian(days + kDayNumberOfYearZero, &year, &month, &day);
                try {
                    return Cell(Date(year, month, day).iso());
                } catch (const DateError&) {
                    return Cell(std::string("?"));  // no calendar date: the record does not convert
                }
            }
            case pxfShort: {
                short value = 0;
                if (PX_get_data_short(px_, data, f.length, &value) <= 0) return std::nullopt;
                return Cell(std::int64_t{value});
            }
            case pxfLong:
            case pxfAutoInc: {
                long value = 0;
                if (PX_get_data_long(px_, data, f.length, &value) <= 0) return std::nullopt;
                return Cell(std::int64_t{value});
            }
            case pxfCurrency:
            case pxfNumber: {
                double value = 0;
                if (PX_get_data_double(px_, data, f.length, &value) <= 0) return std::nullopt;
                return Cell(value);
            }
            case pxfLogical: {
                char value = 0;
                if (PX_get_data_byte(px_, data, f.length, &value) <= 0) return std::nullopt;
                // Any non-zero byte reads as 1, so a logical field is always 0 or 1.
                return Cell(std::int64_t{value != 0});
            }
            // Memo, blob, time, timestamp and BCD fields pass the length check but are never read.
            default: return std::nullopt;
        }
    }

    FILE* fp_;
    std::string name_;
    std::string errors_;
    size_t bytes_;
    pxdoc_t* px_ = nullptr;
    bool opened_ = false;
};

// A little-endian 16-bit word: bytes 0x34, 0x12 give 0x1234.
unsigned word(std::string_view b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// The header's sizes, types and counts, checked before pxlib reads the file.
void check_header(std::string_view b, const std::string& name) {
    auto bad = [&](const char* what) { throw ParadoxError("Paradox文件" + name + "的文件头不对: " + what); };
    // 0x78 bytes covers every fixed offset read below, so no read goes past the buffer.
    if (b.size() < 0x78) bad("文件太短");
    const unsigned record_size = word(b, 0x00), header_size = word(b, 0x02), fields = word(b, 0x21);
    const unsigned type = static_cast<unsigned char>(b[0x04]), block_kb = static_cast<unsigned char>(b[0x05]);
    const unsigned version = static_cast<unsigned char>(b[0x39]);
    if (type != 0 && type != 2) bad("不是数据表");
    if (version != 3 && version != 4 && !(version >= 5 && version <= 12)) bad("版本");
    if (block_kb < 1 || block_kb > 32) bad("块大小");
    if (fields < 1 || fields > 255 || record_size < 1 || record_size > 4000) bad("字段数或记录长度");
    // Field information starts at 0x78 from version 4 and at 0x58 before it, two bytes per field.
    // For example, version 4 with 3 fields needs a header of at least 0x7E bytes.
    const unsigned field_info = (version >= 4 ? 0x78 : 0x58) + 2 * fields;
    if (header_size < field_info || header_size > b.size()) bad("文件头长度");
    // An encrypted table's blocks cannot be walked; it is refused as such.
    // (the first word of the header, or from version 4 the one of the data header at 0x5C)
    const unsigned long encryption = word(b, 0x25) | static_cast<unsigned long>(word(b, 0x27)) << 16;
    const unsigned long encryption2 =
        version >= 4 ? word(b, 0x5C) | static_cast<unsigned long>(word(b, 0x5E)) << 16 : 0;
    if ((encryption != 0 && encryption != 0xFF00FF00ul) || encryption2 != 0)
        throw ParadoxError("Paradox文件" + name + "有密码保护, 不能读取");
    // The chain of data blocks, from the first: inside the file, each block once.
    const size_t block_size = block_kb * 1024u;
    const unsigned file_blocks = word(b, 0x0C);
    // Indexed by block number, 1 to file_blocks. Block 0 ends the chain, so a chain that revisits
    // a block is refused instead of looping forever.
    std::vector<bool> seen(file_blocks + 1u);
    for (unsigned block = word(b, 0x0E); block != 0;) {
        const size_t at = header_size + (block - 1u) * block_size;
        // The bounds test comes before seen[block], so a block number beyond file_blocks never
        // indexes past the vector. Six bytes must lie inside the file, and the first word is the
        // next block's number.
        if (block > file_blocks || seen[block] || at + 6 > b.size()) bad("数据块链");
        seen[block] = true;
        block = word(b, at);
    }
}

}  // namespace

ParadoxTable read_paradox(const std::filesystem::path& file) {
    // The whole file is read into memory, since the header check and pxlib both work on the bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ParadoxError("Paradox文件" + file.string() + "无法打开");
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return read_paradox_bytes(bytes, file.string());
}

ParadoxTable read_paradox_bytes(std::string_view bytes, const std::string& name) {
    check_header(bytes, name);
    // The copy gives fmemopen writable storage that lives until Reader is done.
    std::string copy(bytes);
    FILE* fp = fmemopen(copy.data(), copy.size(), "rb");
    if (!fp) throw ParadoxError("Paradox文件" + name + "无法打开");
    return Reader(fp, name, copy.size()).read();
}

}  // namespace durafin::tables
