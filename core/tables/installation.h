// A new installation: the shared database with its reference data, the account list with
// the two reserved accounts, their data directories, the empty template for new accounts,
// and on request the demonstration book. The shipped data are CSV files (one per table,
// a header row of field names, UTF-8) under the data directory:
//   reference/  shared tables (alias curr) loaded into durafin.db;
//   account/    account tables (alias wsp) loaded into every new account and the template;
//   demo/       the demonstration book (alias wsp), loaded into the account "示范帐户".
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables/database.h"

namespace durafin::tables {

// A refused or failed installation; the message is Chinese text for the user.
class InstallationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shipped data file that cannot be read or holds a bad value; the message names the
// file and, for a bad row, its line number.
class DataFileError : public InstallationError {
public:
    using InstallationError::InstallationError;
};

// The reserved accounts, which can never be deleted, and their data subdirectories.
inline constexpr const char* kOwnerAccount = "我的帐户";
inline constexpr const char* kOwnerSubdir = "user";
inline constexpr const char* kDemoAccount = "示范帐户";
inline constexpr const char* kDemoSubdir = "demo";
// The template directory copied into every new account.
inline constexpr const char* kTemplateSubdir = "empty";
// A file present in an installation folder while it is being made; a folder that still
// holds it was left by an interrupted installation.
inline constexpr const char* kIncompleteMarker = "durafin.init";

bool is_incomplete_installation(const std::filesystem::path& dir);

// Why `subdir` cannot be an account's data directory ("" when it can): it must be one plain
// folder name inside the installation, neither empty, nor a path, nor "." or "..", nor the
// template folder's name.
std::string subdir_problem(std::string_view subdir);

// Where the shipped data files are: $DURAFIN_DATA if set, else the "data" folder installed
// with the program (installed_share_dir), else the compiled-in DURAFIN_SOURCE_DATA_DIR.
std::filesystem::path shipped_data_dir();
// Where the help pages are: the "help" folder installed with the program, else the
// compiled-in DURAFIN_SOURCE_HELP_DIR.
std::filesystem::path shipped_help_dir();
// The shared files of an installed program: <folder of the running program>/../share/durafin.
std::filesystem::path installed_share_dir();

// Creates an installation in `dir` (which may exist but must not already hold an
// installation; then InstallationError "该目录已有Durafin安装: <dir>" and nothing changes).
// Makes dir/durafin.db with the reference data and the account list z with "我的帐户"
// (subdirectory "user") and "示范帐户" ("demo"), both without password, `Now` on "示范帐户"
// when `demo` else on "我的帐户"; each account's data directory with its account.db; and
// dir/empty/account.db, the template for new accounts. With `demo`, fills "示范帐户" with
// the demonstration book. All or nothing: the installation is built in a folder beside
// `dir` and moved into place when complete (folders 0700, files 0600); on any error
// nothing is left. What an interrupted call left in `dir` (kIncompleteMarker) is removed
// and made afresh.
void create_installation(const std::filesystem::path& dir, bool demo);
// The same with the data files taken from `data_dir` instead of shipped_data_dir().
void create_installation(const std::filesystem::path& dir, bool demo, const std::filesystem::path& data_dir);

// One record of a CSV text: its fields and the line it starts on (1-based).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Splits CSV text (RFC 4180 quoting: fields separated by commas, a field in double quotes
// may hold commas, line breaks and doubled quotes; LF or CRLF line ends; a leading UTF-8
// byte-order mark is skipped; blank lines are skipped). `file` names the text in errors.
std::vector<CsvRecord> parse_csv(std::string_view text, const std::string& file);

// Loads a CSV data file into the table its name gives ("lx.csv" -> lx): the header row
// names the fields (in any order, case-insensitive; fields not named keep their defaults),
// each further row becomes one record, parsed as the grids parse typed text. A value that
// does not parse, or a text longer than its field, fails with DataFileError naming the
// file and line. The table must be reachable (a wsp table needs an attached account).
// Returns the number of rows inserted.
int load_data_file(Database& db, const std::filesystem::path& csv_file);

// Loads every "*.csv" file of a folder, in file name order, each into its own table, which
// must belong to the alias `alias` (a file of another alias fails with DataFileError).
// A missing folder loads nothing. Returns the number of rows inserted.
int load_data_folder(Database& db, const std::filesystem::path& folder, Alias alias);

}  // namespace durafin::tables
