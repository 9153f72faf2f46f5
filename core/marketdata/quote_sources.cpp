/*
 * Picks the current quote source from hq_path rows, stores its path and day-file format, and
 * applies its prices. Other sources go through update_prices, which reads each code's latest price
 * from the day files and writes changed prices into tr2 or allstocks; index levels go to
 * IndexLevels. The "dbf" source instead opens four dBASE tables together in DbfTables and fills
 * tr2 prices, the stock list and the fund2 market row from them. Each public update first calls
 * checked, which hands a message to stop_with when the path is unset or not a directory.
 */
#include "core/marketdata/quote_sources.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/marketdata/exchange_quotes.h"
#include "core/marketdata/stock_list_writer.h"
#include "core/tables/rows.h"

namespace durafin::marketdata {

namespace fs = std::filesystem;
using tables::DbaseReader;
using tables::Record;

namespace {

const tables::TableDef& definitions() { return tables::table_def("hq_path"); }

inline constexpr const char* kShenzhenIndexName = "深证成份指数";
inline constexpr const char* kShanghaiIndexCode = "000008";

// Index levels are kept to one decimal.
double one_decimal(double p) { return p == kNoPrice ? p : static_cast<double>(round_half_even(p * 10)) / 10; }

// Code -> value of the first row of each code in a foreign table.
std::unordered_map<std::string, double> prices_by_code(const DbaseReader& t, int code, int price) {
    std::unordered_map<std::string, double> m;
    // try_emplace keeps the first row of each code and ignores later duplicates. A cell with no
    // number gives 0.
    for (int i = 0; i < t.record_count(); ++i) m.try_emplace(t.text(i, code), number_or_zero(t, i, price));
    return m;
}

}  // namespace

// The four tables of the "dbf" source, opened and checked together.
struct QuoteSources::DbfTables {
    // Opens all four files and resolves all nine fields. A missing file or field throws here,
    // before any command starts.
    explicit DbfTables(const fs::path& dir)
        : hq(file_ignoring_case(dir, "z_hq.dbf").string()),
          zs(file_ignoring_case(dir, "z_zs.dbf").string()),
          zqxx(file_ignoring_case(dir, "z_zqxx.dbf").string()),
          show(file_ignoring_case(dir, "show128.dbf").string()),
          hq_code(field_of(hq, "FZQDM")),
          hq_price(field_of(hq, "FZJCJ")),
          zs_name(field_of(zs, "FZSMC")),
          zs_level(field_of(zs, "FZJZS")),
          zqxx_code(field_of(zqxx, "FZQDM")),
          zqxx_name(field_of(zqxx, "FZQJC")),
          s1(field_of(show, "S1")),
          s2(field_of(show, "S2")),
          s8(field_of(show, "S8")) {}

    // The readers must stay declared before the field indexes, because members initialise in
    // declaration order and the indexes read from the readers.
    DbaseReader hq, zs, zqxx, show;
    int hq_code, hq_price, zs_name, zs_level, zqxx_code, zqxx_name, s1, s2, s8;
};

// Keeps at most two digits after the point of the formatted text without rounding: "12.349" gives
// "12.34", while "12.3" and "12" are kept as they are.
std::string cut_to_cents(double price) {
    const std::string text = general_format(price);
    const size_t point = text.find('.');
    return point == std::string::npos ? text : text.substr(0, std::min(text.size(), point + 3));
}

QuoteSources::QuoteSources(tables::Database& db, Prompter& prompter, Clock& clock, reference::IndexLevels& levels)
    : db_(db), prompter_(prompter), clock_(clock), levels_(levels) {}

std::vector<QuoteSource> QuoteSources::sources() {
    std::vector<QuoteSource> out;
    for (const Record& r : db_.select(definitions(), tables::kNaturalOrder)) out.push_back(QuoteSource::from_record(r));
    return out;
}

// Reads the whole table on each call.
std::optional<QuoteSource> QuoteSources::current() {
    std::vector<QuoteSource> all = sources();
    if (all.empty()) return std::nullopt;
    for (const QuoteSource& s : all)
        if (s.now) return s;
    return all.front();
}

bool QuoteSources::choose(const std::string& key) {
    for (const QuoteSource& s : sources())
        if (s.key() == to_lower_ascii(trim(key))) {
            choose_row(s.row_id);
            return true;
        }
    return false;
}

// Sets NOW true on the matching row and false on every other row, and writes only rows whose
// values change. An id that matches no row clears NOW everywhere.
void QuoteSources::choose_row(std::int64_t row_id) {
    db_.command([&] {
        for (const Record& before : db_.select(definitions(), tables::kNaturalOrder)) {
            Record r = before;
            r.set_boolean("NOW", r.row_id() == row_id);
            if (!same_values(r, before)) db_.update_changed(r, before);
        }
    });
}

void QuoteSources::set_path(const std::string& dir) {
    std::optional<QuoteSource> s = current();
    if (!s) return;
    db_.command([&] {
        // Rereads the row inside the command. A row deleted since current() was read is left
        // alone.
        std::optional<Record> before = db_.read(definitions(), s->row_id);
        if (!before) return;
        Record r = *before;
        r.set_typed("PATH", dir);  // a path that does not fit is refused, never cut
        db_.update_changed(r, *before);
    });
}

void QuoteSources::store_format(const DayFormat& f) {
    if (std::optional<QuoteSource> s = current()) store_format(s->row_id, f);
}

void QuoteSources::store_format(std::int64_t row_id, const DayFormat& f) {
    // Stores nothing when no length was recognised. TYPE changes only when an encoding was found,
    // otherwise the stored one is kept.
    if (!f.length) return;
    db_.command([&] {
        std::optional<Record> before = db_.read(definitions(), row_id);
        if (!before) return;
        Record r = *before;
        r.set_number("LENGTH", *f.length);
        if (f.type) r.set_text("TYPE", std::to_string(*f.type));
        db_.update_changed(r, *before);
    });
}

QuoteSource QuoteSources::checked(bool for_dbf) {
    std::optional<QuoteSource> s = current();
    // for_dbf only chooses which message is shown for an unset path. The path is trimmed before it
    // is tested.
    if (!s || trim(s->path).empty()) stop_with(prompter_, for_dbf ? kPathNotSet : kUnusable);
    std::error_code ec;
    if (!fs::is_directory(trim(s->path), ec)) stop_with(prompter_, kNoSuchPath);
    return *s;
}

double QuoteSources::readprice(const std::string& code) { return marketdata::readprice(checked(false), code); }

std::vector<std::string> QuoteSources::update_prices(const QuoteSource& s, const char* table, const char* price_field,
                                                     std::string_view order, Display d) {
    day_layout(s);  // a layout that cannot be read stops before any file is opened
    std::vector<std::string> lines;
    int written = 0;
    db_.command([&] {
        for (const Record& before : db_.select(tables::table_def(table), order)) {
            const std::string code = trim(before.text("CODE"));
            // Blank codes and codes with no readable price (kNoPrice) are neither listed nor
            // written.
            if (code.empty()) continue;
            const double p = marketdata::readprice(s, code);
            if (p == kNoPrice) continue;
            if (d != Display::UpdateOnly) lines.push_back(code + ":" + fixed(p, 2));
            // Zero prices are still listed, but neither they nor prices equal to the stored one
            // are written. For example, a stored 12.34 read again as 12.34 gives the line
            // "600000:12.34" and no write.
            if (d == Display::ShowOnly || p == 0 || p == before.number(price_field)) continue;
            Record r = before;
            r.set_number(price_field, p);
            db_.update_changed(r, before);
            ++written;
        }
    });
    // Runs after the command ends, and only for tr2 when at least one row changed.
    if (written > 0 && std::string(table) == "tr2" && holdings_written) holdings_written();
    return lines;
}

void QuoteSources::write_index_levels(const QuoteSource& s) {
    const reference::IndexCodes codes = levels_.codes();
    // Both levels are rounded to one decimal. A code with no day file reaches levels_.write as
    // kNoPrice.
    levels_.write(one_decimal(marketdata::readprice(s, codes.first)),
                  one_decimal(marketdata::readprice(s, codes.second)));
}

std::vector<std::string> QuoteSources::update_holdings(Display d) {
    const QuoteSource s = checked(false);
    // For the dbf source the prices and index go into one command, and no lines are returned
    // whatever d asks for.
    if (s.key() == "dbf") {
        const DbfTables t(trim(s.path));
        db_.command([&] {
            dbf_prices(t);
            dbf_index(t);
        });
        return {};
    }
    std::vector<std::string> lines = update_prices(s, "tr2", "PRICE2", "No_PC", d);
    // Runs as its own step after update_prices' command, and is skipped only for ShowOnly.
    if (d != Display::ShowOnly) write_index_levels(s);
    return lines;
}

std::vector<std::string> QuoteSources::update_stock_list(Display d) {
    const QuoteSource s = checked(false);
    if (s.key() == "dbf") {
        const DbfTables t(trim(s.path));
        db_.command([&] { dbf_codes(t); });
        prompter_.inform(kDbfUpdated);
        return {};
    }
    return update_prices(s, "allstocks", "PRICE", "CODE", d);
}

std::vector<std::string> QuoteSources::supplement_codes(Display d) {
    const QuoteSource s = checked(false);
    // dbf tables carry their codes together with the prices, so this becomes the stock-list
    // update.
    if (s.key() == "dbf") return update_stock_list(d);
    const std::optional<std::vector<CodeTable>> files = code_tables(s);
    if (!files) {
        prompter_.inform(kCannotRead);
        return {};
    }
    std::vector<std::string> lines;
    db_.command([&] {
        StockListWriter list(db_);
        for (const CodeTable& t : *files) {
            const fs::path file = path_ignoring_case(trim(s.path), t.file);
            std::error_code ec;
            // A missing table or an unreadable layout is reported, and the next table is still
            // read.
            if (!fs::is_regular_file(file, ec)) {
                prompter_.inform("找不到文件" + file.string() + ",请检查!");
                continue;
            }
            std::vector<std::pair<std::string, std::string>> records;
            try {
                records = read_code_table(file, t.layout);
            } catch (const std::invalid_argument& e) {
                prompter_.inform(e.what());
                continue;
            }
            for (const auto& [code, name] : records) {
                // The text comparisons drop "" and anything sorting after "999999", such as
                // "SH600000". The length test drops 7-character codes such as "9999990". Codes
                // already in the list are skipped.
                if (code < "0" || code > "999999" || code.size() > 6 || list.listed(code)) continue;
                if (d != Display::UpdateOnly) lines.push_back(code + "-" + name);
                // New codes go in with price 0, matched by exact case.
                if (d != Display::ShowOnly) list.put(code, name, 0, false);
            }
        }
    });
    return lines;
}

void QuoteSources::read_dbf(bool prices, bool index, bool codes) {
    const QuoteSource s = checked(true);
    const std::string key = s.key();
    // Other keys apart from "dbf" return without a message.
    if (key == "ts" || key == "hjin") {
        prompter_.inform(s.note + "暂不能用");
        return;
    }
    if (key != "dbf") return;
    const DbfTables t(trim(s.path));
    db_.command([&] {
        if (prices) dbf_prices(t);
        if (index) dbf_index(t);
        if (codes) dbf_codes(t);
    });
}

void QuoteSources::dbf_prices(const DbfTables& t) {
    const auto shenzhen = prices_by_code(t.hq, t.hq_code, t.hq_price);
    const auto shanghai = prices_by_code(t.show, t.s1, t.s8);
    int written = 0;
    for (const tables::Tr2Row& before : tables::load_rows<tables::Tr2Row>(db_, "No_PC")) {
        const std::string code = trim(before.code);
        // Four-character codes are looked up in z_hq and six-character codes in show128; codes of
        // any other length are skipped.
        const auto& prices = code.size() == 4 ? shenzhen : shanghai;
        if (code.size() != 4 && code.size() != 6) continue;
        auto it = prices.find(code);
        // Missing, zero or unchanged prices leave the row as it is.
        if (it == prices.end() || it->second == 0 || it->second == before.price2) continue;
        tables::Tr2Row r = before;
        r.price2 = it->second;
        db_.update_changed(r.to_record(), before.to_record());
        ++written;
    }
    // Called while the enclosing command is still open. The message that follows is shown even
    // when no row changed.
    if (written > 0 && holdings_written) holdings_written();
    prompter_.inform(kPricesUpdated);
}

void QuoteSources::dbf_codes(const DbfTables& t) {
    std::unordered_map<std::string, std::string> names;
    // The first name of each code in z_zqxx wins.
    for (int i = 0; i < t.zqxx.record_count(); ++i)
        names.try_emplace(t.zqxx.text(i, t.zqxx_code), t.zqxx.text(i, t.zqxx_name));
    StockListWriter list(db_);
    int added = 0;
    for (int i = 0; i < t.hq.record_count(); ++i) {
        const std::string code = t.hq.text(i, t.hq_code);
        auto name = names.find(code);
        // put returns true only for an inserted row, so added counts new codes. Existing codes get
        // only a changed nonzero price.
        added += list.put(code, name == names.end() ? "" : name->second, number_or_zero(t.hq, i, t.hq_price), false);
    }
    for (int i = 0; i < t.show.record_count(); ++i)
        added += list.put(t.show.text(i, t.s1), t.show.text(i, t.s2), number_or_zero(t.show, i, t.s8), false);
    prompter_.inform("股票代码价格表更新完毕,补充了" + std::to_string(added) + "个股票.");
}

void QuoteSources::dbf_index(const DbfTables& t) {
    std::optional<double> sz, shz;
    for (int i = 0; i < t.zs.record_count() && !sz; ++i)
        if (t.zs.text(i, t.zs_name) == kShenzhenIndexName)
            sz = static_cast<double>(round_half_even(number_or_zero(t.zs, i, t.zs_level)));
    for (int i = 0; i < t.show.record_count() && !shz; ++i)
        if (t.show.text(i, t.s1) == kShanghaiIndexCode)
            shz = static_cast<double>(round_half_even(number_or_zero(t.show, i, t.s8)));
    std::vector<tables::Fund2Row> rows = tables::load_rows<tables::Fund2Row>(db_);
    const Date today = clock_.today();
    // Nothing is written when fund2 is empty or neither index was found.
    if (rows.empty() || (!sz && !shz)) return;
    // Today's market row, else a new one after the last row of the ledger up to today.
    const tables::Fund2Row* base = nullptr;
    const tables::Fund2Row* market = nullptr;
    // Walks back from the last loaded row, skipping rows with no date or a date after today. base
    // is the first such row met, and market is the first "***" row met.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->dt.empty() || it->dt > today) continue;
        if (!base) base = &*it;
        if (trim(it->pycode) == "***") {
            market = &*it;
            break;
        }
    }
    tables::Fund2Row row;
    // When today's market row exists it is reused. A new row copies price, fund and both levels
    // from base, so an index that was not found keeps its previous value.
    if (market && market->dt == today) {
        row = *market;
    } else {
        row.dt = today, row.pycode = "***", row.name = "市场";
        if (base) row.price = base->price, row.fund = base->fund, row.sz = base->sz, row.shz = base->shz;
    }
    if (sz) {
        row.sz = *sz;
        prompter_.inform(kShenzhenIndexUpdated);
    }
    if (shz) {
        row.shz = *shz;
        prompter_.inform(kShanghaiIndexUpdated);
    }
    tables::save_row(db_, row);
}

}  // namespace durafin::marketdata
