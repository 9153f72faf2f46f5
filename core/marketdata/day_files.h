// Files of market quote programs: day-line ("K线") files, one fixed-length record per
// trading day with the date at offset 0 and the close at offset 16, and code tables of
// fixed-length records holding a code and a GBK name. A quote source (a row of hq_path)
// says where a program keeps them and how their records are laid out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/prompter.h"
#include "core/tables/record.h"

namespace durafin::marketdata {

// A price no day file gave: missing, too short or unreadable.
inline constexpr double kNoPrice = -999999;

// One quote source, as a row of hq_path.
struct QuoteSource {
    std::int64_t row_id = 0;
    std::string hqcode, hqname, shsubpath, szsubpath, note;
    bool now = false;
    std::string szhead, shhead, tail;
    double length = 0;
    std::string type;
    std::string szsubtab;
    int szc1 = 0, szclen = 0, szn1 = 0, sznlen = 0, szlen = 0;
    std::string shsubtab;
    int shc1 = 0, shclen = 0, shn1 = 0, shnlen = 0, shlen = 0;
    std::string szcodefile, shcodefile, path;

    static QuoteSource from_record(const tables::Record& r);
    // The source key in lower case ("dbf", "hjin", ...): keys are compared ignoring case.
    std::string key() const;
};

// Raised for a source whose record layout cannot be read (LENGTH below 20, TYPE not a
// digit 0 to 3) before any file is opened; the message names the source.
class SourceLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks LENGTH and TYPE of a source; gives the record length and the price encoding.
std::pair<int, int> day_layout(const QuoteSource& s);

// The day file of a code under the source's rules, each part of the name found ignoring
// case; none for a code that is not plain ASCII letters and digits.
std::optional<std::filesystem::path> day_file(const QuoteSource& s, const std::string& code);

// The close of the last record of a day file, rounded to cents; kNoPrice when the file
// is missing, shorter than one record or holds no finite price.
double last_close(const std::filesystem::path& file, int length, int type);

// `readprice`: the latest price of a code from the source's day files.
double readprice(const QuoteSource& s, const std::string& code);

// A path under a directory with each part matched ignoring case; "\" separates parts like
// "/". Parts that exist with the exact name are taken as they are.
std::filesystem::path path_ignoring_case(const std::filesystem::path& dir, const std::string& relative);

// Layout of a code table: 1-based start and length of the code and of the name in records
// of `length` bytes.
struct CodeLayout {
    int code_start, length, name_length, name_start, code_length;
};

// The code tables of a source key: file (relative to PATH, "\" separated) and layout.
struct CodeTable {
    std::string file;
    CodeLayout layout;
};
// None for "eye98" (no code table can be read); the generic rule reads the Shenzhen table,
// and the Shanghai one when it is defined.
std::optional<std::vector<CodeTable>> code_tables(const QuoteSource& s);

// The layout of the 21-byte tables "读代码表" lists.
inline constexpr CodeLayout kListedCodeTable{1, 21, 8, 7, 6};

// Reads a code table as whole records: code and name of each, trimmed, the name from GBK.
// A layout whose fields lie outside the record throws std::invalid_argument naming the file.
std::vector<std::pair<std::string, std::string>> read_code_table(const std::filesystem::path& file,
                                                                 const CodeLayout& layout);

// "K线文件格式测试": finds the record length and price encoding of a day file by asking
// the user to recognise the latest date and price. Gives the length (none when no date was
// recognised) and the encoding (none when no price was).
struct DayFormat {
    std::optional<int> length;
    std::optional<int> type;
};
DayFormat test_day_format(const std::filesystem::path& file, Prompter& prompter);

}  // namespace durafin::marketdata
