#include "support/expected_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace durafin::test {

std::vector<std::string> expected_text(const std::string& area, const std::string& name) {
    std::ifstream in(std::filesystem::path(DURAFIN_TEST_SOURCE_DIR) / area / "expected" / name);
    if (!in) ADD_FAILURE() << "expected text missing: " << area << "/expected/" << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void expect_lines(const std::vector<std::string>& actual, const std::string& area, const std::string& name) {
    const std::vector<std::string> expected = expected_text(area, name);
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << name << " line " << i + 1 << "\n  expected: [" << expected[i] << "]\n  actual:   ["
                          << actual[i] << "]";
            return;
        }
    EXPECT_EQ(actual.size(), expected.size()) << name;
}

}  // namespace durafin::test
