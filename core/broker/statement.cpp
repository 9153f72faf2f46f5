/*
 * Reads a futures settlement statement text file into a Statement and checks its balance.
 * read_statement loads the bytes and decodes them to UTF-8, then StatementText cuts the lines into
 * a title block, summary lines and '|'-drawn tables, checking each table's "共 N条" count as it
 * closes. read_title takes the date and the 逐笔 mark from the title block. summary_of maps
 * label-value pairs onto summary fields. The table readers use TableReader to find each column
 * under any of its spellings. Errors are thrown as BrokerFileError naming the line, and
 * statement_balance recomputes 期末结存 from the summary alone.
 */
#include "core/broker/statement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/broker/cells.h"
#include "core/broker/text_table.h"
#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::broker {

namespace {

// Every BrokerFileError raised here carries this kind, so each message reads as being about a
// settlement statement file.
const char* const kKind = "结算单文件";
const char* const kSummary = "资金状况";
const char* const kTransfers = "出入金明细";
const char* const kTrades = "成交记录";
const char* const kClosed = "平仓明细";
const char* const kOpen = "持仓明细";
const char* const kPositions = "持仓汇总";
// A line not starting with '|' whose Chinese text begins with one of these names opens that
// section; the summary is kept as plain lines, while each of the other five becomes a RawTable.
const char* const kSections[] = {kSummary, kTransfers, kTrades, kClosed, kOpen, kPositions};
// In UTF-8 the full-width colon takes three bytes, which is why the colon scans below step over it
// by 3.
const char* const kColon = "\xEF\xBC\x9A";  // the full-width colon "："

// The line's Chinese without blanks, ASCII or full-width colons: "出 入 金 Deposit/Withdrawal：" -> "出入金".
std::string chinese_only(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        // The character length comes from the UTF-8 lead byte, and every multi-byte character is
        // kept, not only Chinese ones; ASCII letters, digits, blanks and ':' all have length 1 and
        // are dropped.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string_view character = text.substr(i, length);
        if (length > 1 && character != kColon) out += character;
        i += length;
    }
    return out;
}

bool is_border(std::string_view line) {
    const std::string t = trim(line);
    // A line made only of '-', '=', '+' and blanks, such as "+------+----+", is a frame line and
    // is skipped before any other test.
    return !t.empty() && t.find_first_not_of("-=+ ") == std::string::npos;
}

// A "label：value" pair of the summary and the title block.
struct Pair {
    std::string label;  // Chinese only
    std::string value;
};

// Every label followed by a colon and a number on the line; labels followed by words
// ("币种：人民币") are passed over.
std::vector<Pair> pairs_of(const std::string& line) {
    std::vector<Pair> pairs;
    size_t cursor = 0;
    while (true) {
        const size_t ascii = line.find(':', cursor);
        const size_t wide = line.find(kColon, cursor);
        // std::string::npos is the largest size_t, so the minimum picks whichever colon comes
        // first and is npos only when neither is left.
        const size_t colon = std::min(ascii, wide);
        if (colon == std::string::npos) break;
        // The label is the text between the end of the previous value and this colon, so
        // "期初结存：12,000.50  出入金：-300" yields 期初结存 with "12,000.50", then 出入金 with "-300".
        std::string label = chinese_only(line.substr(cursor, colon - cursor));
        size_t at = colon;
        while (at < line.size() && (line[at] == ':' || line[at] == ' ' || line.compare(at, 3, kColon) == 0))
            at += line[at] == ':' || line[at] == ' ' ? 1 : 3;
        // The value is the run of signs, digits, dots and commas after the colon; after "币种：" that
        // run is empty and the pair is dropped.
        const size_t end = line.find_first_not_of("+-0123456789.,", at);
        std::string value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!value.empty() && !label.empty()) pairs.push_back({std::move(label), std::move(value)});
        // end is never before at, and at lies past the colon, so each pass moves the cursor beyond
        // the colon it handled and the loop ends.
        cursor = end == std::string::npos ? line.size() : std::max(end, at);
    }
    return pairs;
}

// One table of the statement as written: its header, its rows, and its "共 N条" row.
struct RawTable {
    std::string name;
    // The line of the section title, quoted when the "共 N条" row is missing.
    int title_line = 0;
    SheetRow header;
    std::vector<SheetRow> rows;
    // Set once the "共 N条" row is read; count_line records where it stood, for the mismatch
    // message.
    std::optional<int> count;
    int count_line = 0;
};

std::vector<std::string> table_cells(const std::string& line) {
    std::string t = trim(line);
    // Callers pass only lines that start with '|' after trimming; the first character and any
    // closing '|' are cut off, so "| 合约 | 手数 |" gives "合约" and "手数".
    t = t.substr(1, t.size() - (t.size() > 1 && t.back() == '|' ? 2 : 1));
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar = t.find('|'); bar != std::string::npos; bar = t.find('|', start)) {
        cells.push_back(trim(t.substr(start, bar - start)));
        start = bar + 1;
    }
    cells.push_back(trim(t.substr(start)));
    return cells;
}

// "共 12条" (blanks anywhere) -> 12.
std::optional<int> count_of(const std::string& cell) {
    std::string t;
    for (char c : cell)
        if (c != ' ') t += c;
    // "共" and "条" take three bytes each in UTF-8, so a size above 6 means something lies between
    // them; "共 12条" becomes "共12条" and the digits "12".
    if (!t.starts_with("共") || !t.ends_with("条") || t.size() <= 6) return std::nullopt;
    const std::string digits = t.substr(3, t.size() - 6);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(digits);
}

// The English line some statements put under the Chinese header: no Chinese and no digit.
bool is_english_header(const std::vector<std::string>& cells) {
    return std::none_of(cells.begin(), cells.end(), [](const std::string& c) {
        // A line such as "Contract | Price" passes; any cell holding a digit or non-ASCII text
        // makes the line a data row instead.
        return !chinese_only(c).empty() || c.find_first_of("0123456789") != std::string::npos;
    });
}

// Reads the typed rows of one table by its column names, each field under any of its names.
class TableReader {
public:
    // The reader keeps references only, so the path and the RawTable must outlive it.
    TableReader(const std::string& path, const RawTable& table) : path_(path), table_(table) {}

    // Throws when a required column is missing, naming every one.
    void require(const std::vector<std::vector<std::string>>& columns) const {
        std::string missing;
        for (const auto& names : columns)
            if (column(names) < 0) missing += (missing.empty() ? "" : "、") + names.front();
        if (!missing.empty())
            throw BrokerFileError(
                path_, "第" + std::to_string(table_.header.line) + "行的" + table_.name + "表头缺少" + missing + "列",
                kKind);
    }

    std::string text(const SheetRow& row, const std::vector<std::string>& names) const {
        const int c = column(names);
        // An absent column, or a row shorter than the header, reads as "".
        return c >= 0 && static_cast<size_t>(c) < row.cells.size() ? row.cells[c] : "";
    }

    std::optional<double> number(const SheetRow& row, const std::vector<std::string>& names, bool money) const {
        try {
            const std::string t = text(row, names);
            // Money cells go through read_money and other cells through read_number; a parse error
            // becomes a BrokerFileError naming the row's line and the column's header.
            return money ? read_money(t) : read_number(t);
        } catch (const std::invalid_argument& e) {
            fail(row, names, e.what());
        }
    }

    Date date(const SheetRow& row, const std::vector<std::string>& names, const Date& otherwise) const {
        try {
            const Date d = read_date(text(row, names));
            // A row whose date cell is empty takes `otherwise`, which callers pass as the
            // statement's own date.
            return d.empty() ? otherwise : d;
        } catch (const std::invalid_argument& e) {
            fail(row, names, e.what());
        }
    }

    // The cell as one of two words: true for `yes`, false for `no` (each a list of spellings).
    bool either(const SheetRow& row, const std::vector<std::string>& names, const std::vector<std::string>& yes,
                const std::vector<std::string>& no) const {
        const std::string t = text(row, names);
        if (std::find(yes.begin(), yes.end(), t) != yes.end()) return true;
        if (std::find(no.begin(), no.end(), t) != no.end()) return false;
        // fail never returns, so a word in neither list ends reading with an error quoting the
        // first spelling of each.
        fail(row, names, "应为" + yes.front() + "或" + no.front() + ": \"" + t + "\"");
    }

private:
    int column(const std::vector<std::string>& names) const {
        for (const std::string& name : names) {
            // Names are tried in order and the first one present in the header wins.
            auto it = std::find(table_.header.cells.begin(), table_.header.cells.end(), name);
            if (it != table_.header.cells.end()) return static_cast<int>(it - table_.header.cells.begin());
        }
        return -1;
    }

    [[noreturn]] void fail(const SheetRow& row, const std::vector<std::string>& names, const std::string& what) const {
        const int c = column(names);
        throw BrokerFileError(path_,
                              "第" + std::to_string(row.line) + "行 " + table_.name + "第" + std::to_string(c + 1) +
                                  "列(" + table_.header.cells[c] + "): " + what,
                              kKind);
    }

    const std::string& path_;
    const RawTable& table_;
};

using Names = std::vector<std::string>;
const Names kDate = {"成交日期", "发生日期", "日期"};
const Names kContract = {"合约", "合约代码"};
const Names kSide = {"买/卖", "买卖"};
const Names kOpenClose = {"开平", "开/平"};
const Names kPrice = {"成交价", "成交价格"};
const Names kLots = {"手数", "成交手数"};
const Names kFee = {"手续费"};
const Names kLongLots = {"买持", "买持仓"};
const Names kShortLots = {"卖持", "卖持仓"};
const Names kDeposit = {"入金"};
const Names kWithdrawal = {"出金"};

std::vector<StatementTrade> trades_of(const std::string& path, const RawTable& t, const Date& day) {
    const TableReader r(path, t);
    // require runs before any row is read, so a header lacking one of these six columns fails
    // before any cell error can. Other columns are optional and read as "" or absent.
    r.require({kContract, kSide, kOpenClose, kPrice, kLots, kFee});
    std::vector<StatementTrade> out;
    for (const SheetRow& row : t.rows) {
        StatementTrade x;
        x.line = row.line;
        x.date = r.date(row, kDate, day);
        x.exchange = r.text(row, {"交易所"});
        x.product = r.text(row, {"品种"});
        x.contract = r.text(row, kContract);
        x.buy = r.either(row, kSide, {"买", "买入"}, {"卖", "卖出"});
        x.open = r.either(row, kOpenClose, {"开", "开仓"}, {"平", "平仓", "平今", "平昨"});
        x.hedge = r.text(row, {"投/保", "投保"});
        // A blank price, lots or fee cell reads as absent and is stored as 0.
        x.price = r.number(row, kPrice, false).value_or(0);
        x.lots = r.number(row, kLots, false).value_or(0);
        x.turnover = r.number(row, {"成交额", "成交金额"}, true);
        x.fee = r.number(row, kFee, true).value_or(0);
        x.realized = r.number(row, {"平仓盈亏"}, true);
        x.trade_id = r.text(row, {"成交序号", "成交编号"});
        out.push_back(std::move(x));
    }
    return out;
}

std::vector<StatementPosition> positions_of(const std::string& path, const RawTable& t) {
    const TableReader r(path, t);
    // Only the contract and the two lot columns are required; prices, settlement, mark-to-market
    // and margin stay absent when their column or cell is.
    r.require({kContract, kLongLots, kShortLots});
    std::vector<StatementPosition> out;
    for (const SheetRow& row : t.rows) {
        StatementPosition p;
        p.line = row.line;
        p.contract = r.text(row, kContract);
        p.long_lots = r.number(row, kLongLots, false).value_or(0);
        p.long_price = r.number(row, {"买均价"}, false);
        p.short_lots = r.number(row, kShortLots, false).value_or(0);
        p.short_price = r.number(row, {"卖均价"}, false);
        p.settlement_price = r.number(row, {"今结算", "结算价"}, false);
        p.mark_to_market = r.number(row, {"持仓盯市盈亏", "盯市盈亏"}, true);
        p.margin = r.number(row, {"保证金占用", "保证金"}, true);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<StatementTransfer> transfers_of(const std::string& path, const RawTable& t, const Date& day) {
    const TableReader r(path, t);
    r.require({kDeposit, kWithdrawal});
    std::vector<StatementTransfer> out;
    for (const SheetRow& row : t.rows)
        out.push_back({row.line, r.date(row, kDate, day), r.number(row, kDeposit, true).value_or(0),
                       r.number(row, kWithdrawal, true).value_or(0), r.text(row, {"说明", "摘要"})});
    return out;
}

// Cuts the statement into its title block, its summary lines and its tables.
class StatementText {
public:
    StatementText(const std::string& path, const std::string& utf8) : path_(path) {
        std::string section;
        for (const TextLine& l : text_lines(utf8)) {
            const std::string& line = l.text;
            const int number = l.line;
            if (is_border(line)) continue;
            // Table rows are the lines starting with '|'; only the other lines can be section
            // titles.
            const bool row = trim(line).starts_with("|");
            if (!row) {
                const std::string words = chinese_only(line);
                auto title = std::find_if(std::begin(kSections), std::end(kSections),
                                          [&](const char* s) { return words.starts_with(s); });
                if (title != std::end(kSections)) {
                    // Closing the previous table here runs its "共 N条" check before the next
                    // section begins.
                    close_table();
                    section = *title;
                    if (section != kSummary) tables_.push_back({section, number, {}, {}, std::nullopt, 0});
                    continue;
                }
            }
            // Lines before the first section title form the title block, which is read later for
            // the date and the 逐笔 mark.
            if (section.empty()) {
                title_.push_back({number, {line}});
            } else if (section == kSummary) {
                summary_.push_back({number, {line}});
            } else if (row) {
                // In a table section, lines that are not rows, such as notes, are dropped.
                add_row(number, table_cells(line));
            }
        }
        // The last table has no following title, so its check runs here.
        close_table();
        if (summary_.empty()) throw BrokerFileError(path_, "没有资金状况一节", kKind);
    }

    const std::vector<SheetRow>& title() const { return title_; }
    const std::vector<SheetRow>& summary() const { return summary_; }
    const RawTable* table(const std::string& name) const {
        auto it = std::find_if(tables_.begin(), tables_.end(), [&](const RawTable& t) { return t.name == name; });
        // The pointer points into tables_ and is valid only while this StatementText lives; a name
        // that appears twice yields its first table.
        return it == tables_.end() ? nullptr : &*it;
    }

private:
    void add_row(int line, std::vector<std::string> cells) {
        RawTable& t = tables_.back();
        const std::string at = "第" + std::to_string(line) + "行: ";
        // Any row after the count row is an error, so the count row must close its table.
        if (t.count) throw BrokerFileError(path_, at + t.name + "表在“共 N条”行之后还有行", kKind);
        // The first row is the header. An English line straight after it, before any data row, is
        // skipped. A row whose first cell reads "共 N条" is the count, and any other row is data.
        if (t.header.cells.empty()) {
            t.header = {line, std::move(cells)};
        } else if (t.rows.empty() && is_english_header(cells)) {
        } else if (const std::optional<int> n = count_of(cells.front())) {
            t.count = n;
            t.count_line = line;
        } else {
            // A row with fewer cells than the header is kept, and its missing cells read as "". A
            // longer row throws, because its extra cells have no column.
            if (cells.size() > t.header.cells.size())
                throw BrokerFileError(path_,
                                      at + t.name + "表的这一行有" + std::to_string(cells.size()) + "格，表头只有" +
                                          std::to_string(t.header.cells.size()) + "格",
                                      kKind);
            t.rows.push_back({line, std::move(cells)});
        }
    }

    // A table that has rows must end with "共 N条", N being its number of rows.
    void close_table() {
        if (tables_.empty()) return;
        const RawTable& t = tables_.back();
        // A titled section with no '|' lines has no header and needs no count row.
        if (t.header.cells.empty()) return;
        if (!t.count)
            throw BrokerFileError(path_, "第" + std::to_string(t.title_line) + "行起的" + t.name + "表没有“共 N条”行",
                                  kKind);
        // For example, three data rows under "共 4条" throw, naming the line of the count row.
        if (*t.count != static_cast<int>(t.rows.size()))
            throw BrokerFileError(path_,
                                  "第" + std::to_string(t.count_line) + "行: " + t.name + "表写着共" +
                                      std::to_string(*t.count) + "条，表中却有" + std::to_string(t.rows.size()) + "条",
                                  kKind);
    }

    const std::string& path_;
    std::vector<SheetRow> title_;
    std::vector<SheetRow> summary_;
    std::vector<RawTable> tables_;
};

using SummaryField = std::optional<double> StatementSummary::*;
// The entries are used by index below: 0, 1, 2, 4 and 5 are the five figures the balance needs.
// Reordering this list changes which figures are required.
const std::pair<const char*, SummaryField> kSummaryFields[] = {
    {"期初结存", &StatementSummary::opening},   {"出入金", &StatementSummary::deposits},
    {"平仓盈亏", &StatementSummary::realized},  {"持仓盯市盈亏", &StatementSummary::mark_to_market},
    {"手续费", &StatementSummary::fees},        {"期末结存", &StatementSummary::closing},
    {"客户权益", &StatementSummary::equity},    {"保证金占用", &StatementSummary::margin},
    {"可用资金", &StatementSummary::available},
};

StatementSummary summary_of(const std::string& path, const std::vector<SheetRow>& lines) {
    StatementSummary s;
    for (const SheetRow& line : lines)
        for (const Pair& p : pairs_of(line.cells.front()))
            for (const auto& [label, field] : kSummaryFields) {
                // A label must equal the Chinese text exactly; a label met twice keeps its last
                // value.
                if (p.label != label) continue;
                try {
                    s.*field = read_money(p.value);
                } catch (const std::invalid_argument& e) {
                    throw BrokerFileError(path, "第" + std::to_string(line.line) + "行 " + label + ": " + e.what(),
                                          kKind);
                }
            }
    std::string missing;
    for (int i : {0, 1, 2, 4, 5})
        if (!(s.*kSummaryFields[i].second))
            missing += (missing.empty() ? "" : "、") + std::string(kSummaryFields[i].first);
    if (!missing.empty()) throw BrokerFileError(path, "资金状况缺少" + missing, kKind);
    return s;
}

void read_title(const std::string& path, const std::vector<SheetRow>& lines, Statement& s) {
    for (const SheetRow& line : lines) {
        // "逐笔" anywhere in a title line drops the mark-to-market term from the balance.
        if (line.cells.front().find("逐笔") != std::string::npos) s.marked_to_market = false;
        for (const Pair& p : pairs_of(line.cells.front())) {
            // The first 日期 pair sets the date, and later ones are passed over.
            if (p.label != "日期" || !s.date.empty()) continue;
            try {
                s.date = read_date(p.value);
            } catch (const std::invalid_argument& e) {
                throw BrokerFileError(path, "第" + std::to_string(line.line) + "行 日期: " + e.what(), kKind);
            }
        }
    }
}

// A table the statement lacks counts as zero rows.
int rows_of(const RawTable* t) { return t ? static_cast<int>(t->rows.size()) : 0; }

}  // namespace

Statement read_statement(const std::string& path) {
    Statement s;
    s.path = path;
    std::string utf8;
    try {
        // decode_text strips a UTF-8 byte-order mark, keeps valid UTF-8 as it is, and otherwise
        // converts from GBK, recording which in s.encoding. An EncodingError becomes a
        // BrokerFileError.
        utf8 = decode_text(file_bytes(path, kKind), s.encoding);
    } catch (const EncodingError&) {
        throw BrokerFileError(path, "既不是UTF-8也不是GBK编码的文本", kKind);
    }
    const StatementText text(path, utf8);
    // The title is read before the tables, so s.date is already set when transfers and trades fall
    // back to it.
    read_title(path, text.title(), s);
    s.summary = summary_of(path, text.summary());
    // A missing table leaves its vector empty; 平仓明细 and 持仓明细 are only counted, never read.
    if (const RawTable* t = text.table(kTransfers)) s.transfers = transfers_of(path, *t, s.date);
    if (const RawTable* t = text.table(kTrades)) s.trades = trades_of(path, *t, s.date);
    if (const RawTable* t = text.table(kPositions)) s.positions = positions_of(path, *t);
    s.closed_rows = rows_of(text.table(kClosed));
    s.open_rows = rows_of(text.table(kOpen));
    return s;
}

StatementBalance statement_balance(const Statement& statement) {
    const StatementSummary& m = statement.summary;
    // An absent figure counts as 0. For example, opening 10000, deposits 500, realized 120.5 and
    // fees 3.2 give 10617.3; adding mark-to-market −50 makes the expected closing 10567.3.
    double expected = m.opening.value_or(0) + m.deposits.value_or(0) + m.realized.value_or(0) - m.fees.value_or(0);
    if (statement.marked_to_market) expected += m.mark_to_market.value_or(0);
    // Rounding to cents and then comparing within 0.005 lets 10567.30 and 10567.3 hold, while a
    // one-cent gap does not.
    expected = to_decimals(expected, 2);
    const double found = m.closing.value_or(0);
    return {expected, found, std::fabs(expected - found) < 0.005};
}

}  // namespace durafin::broker
