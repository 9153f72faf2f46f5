#include "support/expected_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace durafin::test {

void expect_report_lines(const std::vector<std::string>& actual, const std::string& folder, const std::string& file) {
    std::ifstream in(std::filesystem::path(DURAFIN_TEST_SOURCE_DIR) / folder / "expected" / file);
    if (!in) {
        ADD_FAILURE() << "expected text missing: " << folder << "/expected/" << file;
        return;
    }
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << file << " line " << i + 1 << "\n  expected: [" << expected[i] << "]\n  actual:   ["
                          << actual[i] << "]";
            return;
        }
    EXPECT_EQ(actual.size(), expected.size()) << file;
}

}  // namespace durafin::test
