/*
 * TempDir makes a fresh folder under the system temporary path and removes it with its contents
 * when destroyed.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace durafin::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "durafin-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, giving the new name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace durafin::test
