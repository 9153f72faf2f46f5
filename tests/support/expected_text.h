// Reports checked against reviewed expected texts kept beside the tests; a missing file
// fails the test, it is never written by the test.
#pragma once

#include <string>
#include <vector>

namespace durafin::test {

// Compares the lines with tests/<folder>/expected/<file>, reporting the first line that differs.
void expect_report_lines(const std::vector<std::string>& actual, const std::string& folder, const std::string& file);

}  // namespace durafin::test
