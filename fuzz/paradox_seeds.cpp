// Writes the synthetic seed corpus of paradox_reader_fuzz with the tests' Paradox writer: a
// version 7 table (pxlib), the same as version 3, an empty table and a copy cut short.
// Built and run by hand from the repository root when the seeds change:
//   g++ -std=c++20 -I. -Itests fuzz/paradox_seeds.cpp tests/support/paradox_writer.cpp \
//       core/common/dates.cpp -lpx -o /tmp/paradox_seeds && /tmp/paradox_seeds
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <paradox.h>
}

#include "support/paradox_writer.h"

namespace fs = std::filesystem;
using durafin::Date;
using durafin::test::PxColumn;
using durafin::test::PxValue;

int main() {
    const fs::path dir = "fuzz/corpus/paradox_reader_fuzz";
    fs::create_directories(dir);
    const std::vector<PxColumn> columns = {
        {"NAME", pxfAlpha, 8}, {"DT", pxfDate, 4}, {"AMT", pxfNumber, 8}, {"N", pxfLong, 4}};
    const std::vector<std::vector<PxValue>> rows = {{std::string("\xbc\xd7\xb9\xc9"), Date(2024, 1, 31), 12.5, 3L},
                                                    {std::string("B"), Date(1999, 12, 31), -0.25, -7L},
                                                    {std::string(""), 0L, 0.0, 0L}};
    durafin::test::write_paradox(dir / "table_v7.db", columns, rows);
    durafin::test::write_paradox_v3(dir / "table_v3.db", columns, rows);
    durafin::test::write_paradox(dir / "empty_v7.db", {{"NAME", pxfAlpha, 8}}, {});
    std::ifstream in(dir / "table_v7.db", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(dir / "cut_short.db", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
}
