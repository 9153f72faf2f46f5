// Prices of every listed security from the two exchanges' quote files: the Shanghai
// "SHOW2003.DBF" and the Shenzhen "SJSHQ.DBF" (dBASE tables the user downloads into the
// installation directory) go into the all-stocks list, then the list's names and prices
// into the code/price list and the index levels. Both files are opened and their fields
// checked before anything is written; the update is one command.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/reference/settings.h"

namespace durafin::marketdata {

inline constexpr const char* kShanghaiFile = "SHOW2003.DBF";
inline constexpr const char* kShenzhenFile = "SJSHQ.DBF";
inline constexpr const char* kAddressList = "SJLJ.TXT";
inline constexpr const char* kUpdateDone = "更新完毕        ";

std::string shanghai_progress(int rows);  // "请等，上海已处理N个记录         "
std::string shenzhen_progress(int rows);

// A file of the directory whose name equals `name` ignoring case; `dir`/`name` when none.
std::filesystem::path file_ignoring_case(const std::filesystem::path& dir, const std::string& name);

struct ExchangeFiles {
    std::filesystem::path shanghai, shenzhen;
};
// The installation's two quote files.
ExchangeFiles exchange_files(const std::filesystem::path& installation_dir);

// What the update window shows of a quote file beside the stock list: the names of the code,
// name and price fields, and those three of every record.
struct QuotePreview {
    struct Line {
        std::string code, name;
        double price = 0;  // 0 where the cell holds no number
    };
    const char* code_field;
    const char* name_field;
    const char* price_field;
    std::vector<Line> lines;
};
// The preview of each file: no lines when the file is missing or unreadable, the lines
// before a fault when one breaks off the reading (the update names the file when it is run).
QuotePreview shanghai_preview(const std::filesystem::path& file);
QuotePreview shenzhen_preview(const std::filesystem::path& file);

struct ExchangeCounts {
    int shanghai = 0, shenzhen = 0;  // rows processed
};

// The download addresses of the address list, one a line ("" lines skipped); none when
// the list is missing. The two links of an address.
std::vector<std::string> download_addresses(const std::filesystem::path& installation_dir);
std::vector<std::string> download_links(const std::string& address);
// Whether a link may be opened: http, https or ftp only.
bool openable_link(const std::string& link);

class ExchangeQuotes {
public:
    ExchangeQuotes(tables::Database& db, reference::Settings& settings) : db_(db), settings_(settings) {}

    // "更新所有股票价格表". A missing or malformed file throws tables::DbaseError naming it
    // before anything is written. `progress` gets each progress text.
    ExchangeCounts update(const ExchangeFiles& files, const std::function<void(const std::string&)>& progress = {});

private:
    tables::Database& db_;
    reference::Settings& settings_;
};

}  // namespace durafin::marketdata
