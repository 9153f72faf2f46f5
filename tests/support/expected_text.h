// Reviewed expected texts under tests/<area>/expected/, compared line by line.
#pragma once

#include <string>
#include <vector>

namespace durafin::test {

std::vector<std::string> expected_text(const std::string& area, const std::string& name);

// Fails at the first differing line, naming it, and when the line counts differ.
void expect_lines(const std::vector<std::string>& actual, const std::string& area, const std::string& name);

}  // namespace durafin::test
