// Pictures of the desktop program's windows, for the manual and for reviewing layouts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace durafin::app {

// Opens each window on the installation, logging into `account` for the windows of a
// logged-in account, and writes one PNG per window into `out_dir`. Gives the files written;
// throws when a window cannot be opened.
std::vector<std::filesystem::path> write_screens(const std::filesystem::path& installation_dir,
                                                 const std::filesystem::path& out_dir, const std::string& account,
                                                 const std::string& password);

// The windows that a large book tests: the holdings editor (open and closed views) and the
// statistics window maximised, on `account` of the installation.
std::vector<std::filesystem::path> write_book_screens(const std::filesystem::path& installation_dir,
                                                      const std::filesystem::path& out_dir, const std::string& account);

class TForm7;
// The windows of transfers, corporate actions, accounts, password, file copy, the
// order-program settings, the margin calculator and the broker import, on a logged-in main window.
void write_account_screens(TForm7& main, const std::filesystem::path& out_dir,
                           std::vector<std::filesystem::path>& written);

}  // namespace durafin::app
