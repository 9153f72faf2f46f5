#include "support/paradox_writer.h"

#include <cstring>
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
    std::vector<char> data(static_cast<size_t>(PX_get_recordsize(px)));
    for (const auto& row : rows) {
        std::memset(data.data(), 0, data.size());
        char* at = data.data();
        for (size_t i = 0; i < columns.size(); ++i) {
            const PxValue& v = row[i];
            if (auto s = std::get_if<std::string>(&v)) PX_put_data_alpha(px, at, columns[i].length, const_cast<char*>(s->c_str()));
            else if (auto d = std::get_if<Date>(&v))
                PX_put_data_long(px, at, 4, static_cast<int>(PX_GregorianToSdn(d->year(), d->month(), d->day()) - 1721425));
            else if (auto n = std::get_if<long>(&v)) PX_put_data_long(px, at, columns[i].length, static_cast<int>(*n));
            else PX_put_data_double(px, at, columns[i].length, std::get<double>(v));
            at += columns[i].length;
        }
        PX_put_record(px, data.data());
    }
    PX_close(px);
    PX_delete(px);
}

}  // namespace durafin::test
