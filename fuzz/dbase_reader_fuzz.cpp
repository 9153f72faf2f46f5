// libFuzzer target: any bytes, saved as a .dbf file, are opened and every cell is read
// through the accessor of its field's type. A refusal (DbaseError) is a correct answer;
// anything else that escapes, and any memory error, is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/tables/dbase_file.h"

using durafin::tables::DbaseError;
using durafin::tables::DbaseReader;

namespace {

// The file each input is written to, removed when the fuzzer exits.
struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("durafin-fuzz-" + std::to_string(getpid()) + ".dbf")).string();
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& scratch_file() {
    static const ScratchFile file;
    return file.path;
}

void read_cell(const DbaseReader& r, int record, int field) {
    const char type = r.fields()[static_cast<size_t>(field)].type;
    if (std::string_view("CNFDL").find(type) == std::string_view::npos) return;
    try {
        r.text(record, field);
        if (type == 'N' || type == 'F') r.number(record, field);
        if (type == 'D') r.date(record, field);
        if (type == 'L') r.boolean(record, field);
    } catch (const DbaseError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_file();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        DbaseReader r(path);
        r.field_index("S1");
        for (int i = 0; i < r.record_count(); ++i) {
            r.deleted(i);
            for (int k = 0; k < static_cast<int>(r.fields().size()); ++k) read_cell(r, i, k);
        }
    } catch (const DbaseError&) {
    }
    return 0;
}
