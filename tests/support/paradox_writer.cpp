/*
 * Writes Paradox table files for the reader tests in two ways: write_paradox hands columns and
 * rows to pxlib, while write_paradox_v3 builds the whole file in memory, header first and then 1
 * KB data blocks, and writes it in one go. In both, a record is the columns' values in order, each
 * taking exactly its column's length, and each row needs a value for every column.
 */
#include "support/paradox_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

namespace durafin::test {

void write_paradox(const std::filesystem::path& file, const std::vector<PxColumn>& columns,
                   const std::vector<std::vector<PxValue>>& rows, int code_page) {
    pxdoc_t* px = PX_new();
    auto* fields = static_cast<pxfield_t*>(px->malloc(px, columns.size() * sizeof(pxfield_t), "fields"));
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = PX_strdup(px, columns[i].name.c_str());
        fields[i].px_ftype = static_cast<char>(columns[i].type);
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = 0;
    }
    if (PX_create_file(px, fields, static_cast<int>(columns.size()), file.string().c_str(), pxfFileTypIndexDB) < 0)
        throw std::runtime_error("pxlib cannot create " + file.string());
    PX_set_value(px, "codepage", static_cast<float>(code_page));
    // One record buffer, sized by pxlib from the fields, is zeroed for each row, so text shorter
    // than its column is padded with zero bytes.
    std::vector<char> data(static_cast<size_t>(PX_get_recordsize(px)));
    for (const auto& row : rows) {
        std::memset(data.data(), 0, data.size());
        char* at = data.data();
        for (size_t i = 0; i < columns.size(); ++i) {
            const PxValue& v = row[i];
            // Each value is written by the type it holds, not by the column type; dates go through
            // PX_GregorianToSdn, are shifted by 1721425 and always take 4 bytes.
            if (auto s = std::get_if<std::string>(&v))
                PX_put_data_alpha(px, at, columns[i].length, const_cast<char*>(s->c_str()));
            else if (auto d = std::get_if<Date>(&v))
                PX_put_data_long(px, at, 4,
                                 static_cast<int>(PX_GregorianToSdn(d->year(), d->month(), d->day()) - 1721425));
            else if (auto n = std::get_if<long>(&v)) PX_put_data_long(px, at, columns[i].length, static_cast<int>(*n));
            else PX_put_data_double(px, at, columns[i].length, std::get<double>(v));
            at += columns[i].length;
        }
        PX_put_record(px, data.data());
    }
    PX_close(px);
    PX_delete(px);
}

namespace {

// Header numbers are 16-bit little-endian: 0x0102 is stored as 02 then 01.
void put16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

// Paradox stores numbers big-endian with the sign bit flipped (negative values inverted whole).
void put_big_endian(char* at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>(v >> (8 * (bytes - 1 - i)) & 0xFF);
}

// Flipping the top bit turns 5 into bytes 80 00 00 05 and -1 into 7F FF FF FF, so byte order
// follows value order.
void put_long(char* at, std::int64_t v) { put_big_endian(at, static_cast<std::uint32_t>(v) ^ 0x80000000u, 4); }

void put_double(char* at, double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    bits = v >= 0 ? bits ^ 0x8000000000000000ull : ~bits;
    put_big_endian(at, bits, 8);
}

constexpr int kDaysBefore1970 = 719163;  // 1970-01-01 counted from 0001-01-01 as day 1

void put_value(char* at, const PxColumn& column, const PxValue& v) {
    // Text longer than the column is cut to its length; shorter text leaves the rest as the zero
    // bytes the buffer started with.
    if (auto s = std::get_if<std::string>(&v)) std::memcpy(at, s->data(), std::min<size_t>(s->size(), column.length));
    else if (auto d = std::get_if<Date>(&v)) put_long(at, d->serial() + kDaysBefore1970);
    else if (auto n = std::get_if<long>(&v)) put_long(at, *n);
    else put_double(at, std::get<double>(v));
}

}  // namespace

void write_paradox_v3(const std::filesystem::path& file, const std::vector<PxColumn>& columns,
                      const std::vector<std::vector<PxValue>>& rows) {
    constexpr size_t kBlock = 1024, kTableName = 79;
    const unsigned n = static_cast<unsigned>(columns.size());
    unsigned record_size = 0;
    size_t names = 0;
    for (const PxColumn& c : columns) record_size += static_cast<unsigned>(c.length), names += c.name.size() + 1;
    // Offsets follow from the column count and the name lengths: for two columns named A and BB,
    // the pointers start at 92, the table name at 104, and the header takes 188 bytes.
    const size_t field_info = 0x58, pointers = field_info + 2 * n, table_name = pointers + 4 + 4 * n;
    const size_t header_size = table_name + kTableName + names;
    // Each block keeps 6 bytes for its own header; with 100-byte records one block holds 10, so 25
    // rows take 3 blocks. The record length must be from 1 to 1018 bytes for a block to hold at
    // least one record.
    const size_t per_block = (kBlock - 6) / record_size;
    const unsigned blocks = rows.empty() ? 0 : static_cast<unsigned>((rows.size() + per_block - 1) / per_block);

    std::string b(header_size + blocks * kBlock, '\0');
    put16(b, 0x00, record_size);
    put16(b, 0x02, static_cast<unsigned>(header_size));
    b[0x04] = 2;  // a table without primary index
    b[0x05] = 1;  // 1 KB blocks
    put16(b, 0x06, static_cast<unsigned>(rows.size()));
    put16(b, 0x0A, blocks + 1);  // next free block
    put16(b, 0x0C, blocks);
    put16(b, 0x0E, blocks ? 1 : 0);
    put16(b, 0x10, blocks);
    put16(b, 0x21, n);
    b[0x39] = 3;
    put16(b, 0x3A, blocks);
    size_t at = field_info;
    for (const PxColumn& c : columns) b[at++] = static_cast<char>(c.type), b[at++] = static_cast<char>(c.length);
    // The table name stored in the header is FUND.DB, whatever file name is given.
    std::memcpy(&b[table_name], "FUND.DB", 7);
    at = table_name + kTableName;
    for (const PxColumn& c : columns) std::memcpy(&b[at], c.name.c_str(), c.name.size()), at += c.name.size() + 1;

    for (unsigned k = 0; k < blocks; ++k) {
        const size_t start = header_size + k * kBlock, first = k * per_block;
        const size_t count = std::min(per_block, rows.size() - first);
        // Blocks are numbered from 1: block k+1 points on to the next number, or 0 for the last,
        // and back to k, which is 0 for the first.
        put16(b, start, k + 1 < blocks ? k + 2 : 0);
        put16(b, start + 2, k);
        // The offset of the block's last record: 4 records of 100 bytes give 300.
        put16(b, start + 4, static_cast<unsigned>((count - 1) * record_size));
        char* record = &b[start + 6];
        for (size_t r = first; r < first + count; ++r, record += record_size) {
            char* field = record;
            for (unsigned i = 0; i < n; ++i) put_value(field, columns[i], rows[r][i]), field += columns[i].length;
        }
    }
    std::ofstream(file, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

}  // namespace durafin::test
