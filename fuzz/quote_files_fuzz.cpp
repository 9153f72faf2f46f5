// libFuzzer target: any bytes, saved as a file, are read as a quote program's day file (the
// last close in each encoding and record length, and the format test answering No to every
// question) and as a code table under a layout taken from the first input bytes. A refused
// layout (std::invalid_argument) is a correct answer; anything else that escapes, and any
// memory error, is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/marketdata/day_files.h"

namespace md = durafin::marketdata;

namespace {

struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("durafin-fuzz-quotes-" + std::to_string(getpid()) + ".day"))
            .string();
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& scratch_file() {
    static const ScratchFile file;
    return file.path;
}

// Says No to every question, so that the format test walks every reading it can make.
class AllNo : public durafin::Prompter {
public:
    void inform(const std::string&) override {}
    bool ask(const std::string&) override { return false; }
};

int small(const std::uint8_t* data, std::size_t size, std::size_t i) { return i < size ? data[i] % 40 - 4 : 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_file();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (int length : {20, 24, 32, 40, 45})
        for (int type = 0; type <= 3; ++type) md::last_close(path, length, type);
    AllNo no;
    md::test_day_format(path, no);
    const md::CodeLayout layout{small(data, size, 0), small(data, size, 1) + 10, small(data, size, 2),
                                small(data, size, 3), small(data, size, 4)};
    try {
        md::read_code_table(path, layout);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
