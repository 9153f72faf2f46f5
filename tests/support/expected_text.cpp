/*
 * expect_text reads the stored file whole and compares it byte for byte; only on a mismatch does
 * it split both texts into lines to name the first difference, and expect_lines joins its lines
 * with line feeds and goes the same way.
 */
#include "support/expected_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace durafin::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line feed and makes no empty last line, so "a\n" and "a" split alike.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "line N\n  expected: [...]\n  actual:   [...]" for the first line that differs; a side
// that has ended shows as (end of text).
std::string first_difference(const std::string& expected_text, const std::string& actual_text) {
    const std::vector<std::string> expected = lines_of(expected_text), actual = lines_of(actual_text);
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    // Reached only when every line matches, so the texts differ just in a final line feed, e.g.
    // "a\n" against "a".
    if (i == expected.size() && i == actual.size()) return "the line feed after the last line";
    auto shown = [&](const std::vector<std::string>& lines) {
        return i < lines.size() ? "[" + lines[i] + "]" : std::string("(end of text)");
    };
    return "line " + std::to_string(i + 1) + "\n  expected: " + shown(expected) + "\n  actual:   " + shown(actual);
}

}  // namespace

void expect_text(const std::string& actual, const std::string& area, const std::string& name) {
    const fs::path file = fs::path(DURAFIN_TEST_SOURCE_DIR) / area / "expected" / name;
    const fs::path written = fs::path(DURAFIN_TEST_BINARY_DIR) / area / "expected" / (name + ".actual");
    std::ifstream in(file, std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    // A missing file leaves in false, so the test fails even when actual is empty.
    if (in && expected == actual) {
        fs::remove(written);
        return;
    }
    fs::create_directories(written.parent_path());
    std::ofstream(written, std::ios::binary) << actual;
    if (!in) ADD_FAILURE() << "expected text missing: " << file << "; actual text in " << written;
    else
        ADD_FAILURE() << file << " differs at " << first_difference(expected, actual) << "\nactual text in " << written;
}

void expect_lines(const std::vector<std::string>& actual, const std::string& area, const std::string& name) {
    std::string text;
    // Every line gets a line feed, so no lines give an empty text.
    for (const std::string& line : actual) text += line + "\n";
    expect_text(text, area, name);
}

}  // namespace durafin::test
