#include "core/tables/paradox_file.h"

#include <cstdio>
#include <memory>
#include <optional>

extern "C" {
#include <paradox.h>
}

#include "core/common/text.h"

namespace durafin::tables {

namespace {

constexpr long kDayNumberOfYearZero = 1721425;  // Paradox counts days from 1 January of year 1

void collect_error(pxdoc_t*, int, const char* message, void* data) {
    auto* text = static_cast<std::string*>(data);
    if (!text->empty()) *text += "; ";
    *text += message;
}

// The length a field of this type must have; -1 for any length in 1..255, 0 for a type
// whose values are not read (memos, blobs, times, BCD), which may have any length.
int expected_length(int type) {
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

std::string charset_of(int code_page) {
    return code_page == 0 || code_page == 936 ? "GBK" : "CP" + std::to_string(code_page);
}

class Reader {
public:
    Reader(FILE* fp, std::string name) : fp_(fp), name_(std::move(name)) {
        px_ = PX_new3(collect_error, nullptr, nullptr, nullptr, &errors_);
        if (!px_ || PX_open_fp(px_, fp_) < 0) fail("无法读取");
    }
    ~Reader() {
        if (px_) {
            PX_close(px_);
            PX_delete(px_);
        }
        std::fclose(fp_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ParadoxTable read() {
        ParadoxTable t;
        const pxhead_t* head = px_->px_head;
        if (head->px_encryption != 0) fail("有密码保护, 不能读取");
        t.version = head->px_fileversion;
        t.code_page = head->px_doscodepage;
        const int count = PX_get_num_fields(px_);
        const pxfield_t* fields = PX_get_fields(px_);
        int size = 0;
        for (int i = 0; i < count; ++i) {
            const int type = static_cast<unsigned char>(fields[i].px_ftype), length = fields[i].px_flen;
            const int expected = expected_length(type);
            if (expected == -2 || (expected == -1 && (length < 1 || length > 255)) || (expected > 0 && length != expected))
                fail("的字段" + std::string(fields[i].px_fname ? fields[i].px_fname : "?") + "类型或长度不对");
            t.fields.push_back({fields[i].px_fname ? fields[i].px_fname : "", type, length});
            size += length;
        }
        if (size != PX_get_recordsize(px_)) fail("的记录长度和字段不符");
        const std::string charset = charset_of(t.code_page);
        std::vector<char> data(static_cast<size_t>(size));
        const int records = PX_get_num_records(px_);
        for (int n = 0; n < records; ++n) {
            if (!PX_get_record(px_, n, data.data())) fail("的第" + std::to_string(n + 1) + "条记录读不出");
            t.records.push_back(record(t.fields, data.data(), charset));
        }
        return t;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw ParadoxError("Paradox文件" + name_ + what + (errors_.empty() ? "" : ": " + errors_));
    }

    ParadoxRecord record(const std::vector<ParadoxField>& fields, char* data, const std::string& charset) {
        ParadoxRecord r;
        for (const ParadoxField& f : fields) {
            if (auto value = cell(f, data, charset)) r[f.name] = std::move(*value);
            data += f.length;
        }
        return r;
    }

    std::optional<Cell> cell(const ParadoxField& f, char* data, const std::string& charset) {
        switch (f.type) {
            case pxfAlpha: {
                char* value = nullptr;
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
                return Cell(std::int64_t{value != 0});
            }
            default: return std::nullopt;
        }
    }

    FILE* fp_;
    std::string name_;
    std::string errors_;
    pxdoc_t* px_ = nullptr;
};

}  // namespace

ParadoxTable read_paradox(const std::filesystem::path& file) {
    FILE* fp = std::fopen(file.string().c_str(), "rb");
    if (!fp) throw ParadoxError("Paradox文件" + file.string() + "无法打开");
    return Reader(fp, file.string()).read();
}

ParadoxTable read_paradox_bytes(std::string_view bytes, const std::string& name) {
    std::string copy(bytes);
    FILE* fp = fmemopen(copy.data(), copy.size(), "rb");
    if (!fp) throw ParadoxError("Paradox文件" + name + "无法打开");
    return Reader(fp, name).read();
}

}  // namespace durafin::tables
