// Reviewed expected texts under tests/<area>/expected/, compared with what a test produced.
#pragma once

#include <string>
#include <vector>

namespace durafin::test {

// Compares `actual` with tests/<area>/expected/<name> byte for byte. On a difference (or a
// missing file) the test fails naming the first differing line with both lines, and the
// actual text is written to <area>/expected/<name>.actual in the build's tests folder for
// review; a match removes an old .actual there.
void expect_text(const std::string& actual, const std::string& area, const std::string& name);

// The same for a text given as lines, each ended by a line feed.
void expect_lines(const std::vector<std::string>& actual, const std::string& area, const std::string& name);

}  // namespace durafin::test
