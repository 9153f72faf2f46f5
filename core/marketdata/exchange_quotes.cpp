/*
 * Finds the exchange quote files and the address list in the installation directory without regard
 * to case, builds the download links, previews each file's code, name and price columns, and loads
 * both files into the all-stocks list. update opens both readers and resolves every field through
 * field_of before its command starts, so a missing file or field throws before anything is
 * written. Inside the one command a StockListWriter takes the Shanghai rows, then the Shenzhen
 * rows, and the settings then update the list prices.
 */
#include "core/marketdata/exchange_quotes.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "core/common/text.h"
#include "core/marketdata/stock_list_writer.h"
#include "core/tables/dbase_file.h"

namespace durafin::marketdata {

namespace fs = std::filesystem;
using tables::DbaseReader;

std::string shanghai_progress(int rows) { return "请等，上海已处理" + std::to_string(rows) + "个记录         "; }
std::string shenzhen_progress(int rows) { return "请等，深圳已处理" + std::to_string(rows) + "个记录          "; }

// Gives the first directory entry whose lower-cased name matches. Errors go into ec and end the
// loop, so a missing or unreadable directory gives dir/name.
fs::path file_ignoring_case(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (to_lower_ascii(e.path().filename().string()) == to_lower_ascii(name)) return e.path();
    return dir / name;
}

ExchangeFiles exchange_files(const fs::path& installation_dir) {
    return {file_ignoring_case(installation_dir, kShanghaiFile), file_ignoring_case(installation_dir, kShenzhenFile)};
}

std::vector<std::string> download_addresses(const fs::path& installation_dir) {
    std::vector<std::string> out;
    // A missing list leaves the stream failed, so getline never runs and the result is empty.
    std::ifstream in(file_ignoring_case(installation_dir, kAddressList));
    for (std::string line; std::getline(in, line);)
        if (std::string a = trim(line); !a.empty()) out.push_back(a);
    return out;
}

std::vector<std::string> download_links(const std::string& address) {
    return {address + "/" + kShanghaiFile, address + "/" + kShenzhenFile};
}

bool openable_link(const std::string& link) {
    const std::string l = to_lower_ascii(link);
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (l.rfind(scheme, 0) == 0) return true;
    return false;
}

namespace {

// The Shenzhen file's first record carries the file's date and time under this code.
constexpr const char* kShenzhenDateRecord = "000000";

// p arrives holding the three field names. Any exception ends the reading and keeps the lines
// already pushed. A missing file or field throws before the loop, which leaves no lines.
QuotePreview preview(const fs::path& file, QuotePreview p) {
    try {
        const DbaseReader f(file.string());
        const int c = field_of(f, p.code_field), n = field_of(f, p.name_field), v = field_of(f, p.price_field);
        for (int i = 0; i < f.record_count(); ++i)
            p.lines.push_back({f.text(i, c), f.text(i, n), number_or_zero(f, i, v)});
    } catch (const std::exception&) {
        // what was read is shown; the update names the file when it is run
    }
    return p;
}

}  // namespace

QuotePreview shanghai_preview(const fs::path& file) { return preview(file, {"S1", "S2", "S8", {}}); }

QuotePreview shenzhen_preview(const fs::path& file) { return preview(file, {"HQZQDM", "HQZQJC", "HQZJCJ", {}}); }

ExchangeCounts ExchangeQuotes::update(const ExchangeFiles& files,
                                      const std::function<void(const std::string&)>& progress) {
    const DbaseReader sh(files.shanghai.string());
    const int s1 = field_of(sh, "S1"), s2 = field_of(sh, "S2"), s8 = field_of(sh, "S8"), s10 = field_of(sh, "S10");
    const DbaseReader sz(files.shenzhen.string());
    const int code = field_of(sz, "HQZQDM"), name = field_of(sz, "HQZQJC"), price = field_of(sz, "HQZJCJ");
    ExchangeCounts n;
    db_.command([&] {
        StockListWriter list(db_);
        int i = 0;
        while (i < sh.record_count() && sh.text(i, s1) < "5") ++i;
        for (; i < sh.record_count(); ++i) {
            // The latest trade; the ask when nothing traded (0 or "-.---").
            double p = number_or_zero(sh, i, s8);
            if (p == 0) p = number_or_zero(sh, i, s10);
            // false matches codes by exact case. The Shenzhen rows pass true.
            list.put(sh.text(i, s1), sh.text(i, s2), p, false);
            ++n.shanghai;
            if (progress) progress(shanghai_progress(n.shanghai));
        }
        for (int j = 0; j < sz.record_count(); ++j) {
            if (sz.text(j, code) == kShenzhenDateRecord) continue;  // the file's date, not a stock
            list.put(sz.text(j, code), sz.text(j, name), number_or_zero(sz, j, price), true);
            ++n.shenzhen;
            if (progress) progress(shenzhen_progress(n.shenzhen));
        }
        if (progress) progress(kUpdateDone);
        // Runs inside the same command, after both files are in the list.
        settings_.update_list_prices();
    });
    return n;
}

}  // namespace durafin::marketdata
