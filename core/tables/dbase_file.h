// Foreign dBASE (.dbf) tables: the exchanges' quote files, shapefile attribute tables and
// whatever other programs hand us. Reading and writing go through shapelib; this layer
// checks a file before shapelib sees it, picks the text encoding and turns cells into
// UTF-8 text, numbers, dates and booleans.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/dates.h"

namespace durafin::tables {

struct DbfHandle;  // an open shapelib table
struct DbfCloser {
    void operator()(DbfHandle* handle) const;
};
using DbfPointer = std::unique_ptr<DbfHandle, DbfCloser>;

// Any problem with a dBASE file. The message names the file: "dBASE文件 <path>: <what>".
class DbaseError : public std::runtime_error {
public:
    DbaseError(const std::string& path, const std::string& what);
};

struct DbaseField {
    std::string name;  // UTF-8
    char type = 'C';   // C, N, F, D, L (others are reported but cannot be read)
    int width = 0;
    int decimals = 0;
};

// How the text of a file is decoded. Precedence: a .cpg file beside the table, then the
// code-page mark at header byte 29, then GBK (the exchange files carry no mark at all).
enum class DbaseEncoding {
    Gbk,    // mark 0x4D or 0x7A, mark 0x57 (the system ANSI page, GBK here), no mark
    Utf8,   // .cpg "UTF-8", mark 0xF0
    Other,  // another code page, decoded with iconv by name (mark 0x03 = CP1252, 0xC9 = CP1251 ...)
};

// Opens and checks a table. Only tables whose header, field list and size agree are
// opened; a file shorter than its header promises is refused with both counts in the
// message, never read in part. Records marked deleted are read like any other: the
// exchanges flag live rows (the Shanghai index rows) that way, so the flag is only
// reported. Records and fields count from 0; messages count records from 1.
// One reader is used by one thread at a time.
class DbaseReader {
public:
    explicit DbaseReader(const std::string& path);

    const std::string& path() const { return path_; }
    const std::vector<DbaseField>& fields() const { return fields_; }
    int field_index(std::string_view name) const;  // case-insensitive; -1 when absent
    int record_count() const { return record_count_; }
    DbaseEncoding encoding() const { return encoding_; }
    const std::string& charset() const { return charset_; }  // iconv name: "GBK", "UTF-8", "CP1252"

    bool deleted(int record) const;

    // The cell as UTF-8, blanks at both ends removed; a NUL byte ends the value. Bytes the
    // encoding cannot decode become "?" so that one bad byte never hides a row.
    std::string text(int record, int field) const;

    // N and F fields. Anything that is not a whole decimal number ("-.---", "-", blanks,
    // "****", letters) is no value. A NUL byte ends the number, as it ends text:
    // "  1.00\0" reads 1.
    std::optional<double> number(int record, int field) const;

    // D fields, "yyyymmdd". Blanks and zeros ("", "0", "00000000") are the empty date;
    // anything else that is not a real date throws DbaseError naming record and field.
    Date date(int record, int field) const;

    // L fields: T/t/Y/y true, F/f/N/n false; '?', blank or anything else is no value.
    std::optional<bool> boolean(int record, int field) const;

private:
    std::string raw(int record, int field, std::string_view types) const;
    std::string where(int record, int field) const;
    std::string decode(std::string_view bytes) const;

    std::string path_;
    DbfPointer handle_;
    std::vector<DbaseField> fields_;
    int record_count_ = 0;
    DbaseEncoding encoding_ = DbaseEncoding::Gbk;
    std::string charset_ = "GBK";
};

// A cell to write: nothing (blank, or '?' in an L field), UTF-8 text for C fields, a number
// for N and F fields, a date for D fields, a boolean for L fields.
using DbaseValue = std::variant<std::monostate, std::string, double, Date, bool>;

// Writes a new dBASE III table: text in GBK, code-page mark 0x4D (GBK) in the header and no
// .cpg file. Records go to "<path>.part.dbf"; finish() moves the complete file onto `path`
// and removes a .cpg of the old file there, which would contradict the mark. A writer
// dropped before finish() removes its partial file and leaves `path` untouched.
class DbaseWriter {
public:
    // Field names: at most 10 GBK bytes. Types C (width 1-254), N and F (width 1-20,
    // decimals below width), D (width 8) and L (width 1).
    DbaseWriter(std::string path, std::vector<DbaseField> fields);
    ~DbaseWriter();
    DbaseWriter(const DbaseWriter&) = delete;
    DbaseWriter& operator=(const DbaseWriter&) = delete;

    // One value per field. A value of the wrong kind, text wider than its field (in GBK
    // bytes) or holding characters GBK lacks, or a number too wide for its field throws
    // DbaseError before anything of the row is written.
    void append(const std::vector<DbaseValue>& row);
    void finish();

private:
    std::string cell(int row, int field, const DbaseValue& value) const;
    void fail(const std::string& what);

    std::string path_;
    std::string part_path_;
    std::vector<DbaseField> fields_;
    DbfPointer handle_;
    int rows_ = 0;
};

}  // namespace durafin::tables
