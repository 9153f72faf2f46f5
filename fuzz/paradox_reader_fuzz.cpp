// libFuzzer target: the Paradox reader on arbitrary bytes. It must give a table or a
// ParadoxError, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/tables/paradox_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        durafin::tables::read_paradox_bytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.db");
    } catch (const durafin::tables::ParadoxError&) {
    }
    return 0;
}
