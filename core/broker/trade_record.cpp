/*
 * read_trade_file reads a broker file's bytes and tells a workbook from text by the first four
 * bytes. It then keeps the rows from the header on, maps the header cells to field columns and
 * checks that every required field has one. Each later row is checked against the header's width,
 * then read into a TradeRow by a RowReader, which holds references to the path, the columns and
 * the row. Every problem is thrown as BrokerFileError, so no partly read TradeFile ever reaches
 * the caller.
 */
#include "core/broker/trade_record.h"

#include <algorithm>

#include "core/broker/cells.h"
#include "core/broker/layout.h"
#include "core/broker/spreadsheets.h"
#include "core/broker/text_table.h"
#include "core/common/text.h"

namespace durafin::broker {

namespace {

// Applies unwrap_cell to each cell, keeping their order, so that header detection and header
// mapping see the same text the data cells are later read as.
std::vector<std::string> unwrapped(const std::vector<std::string>& cells) {
    std::vector<std::string> out;
    out.reserve(cells.size());
    for (const std::string& c : cells) out.push_back(unwrap_cell(c));
    return out;
}

// The rows of the file from its header on, the header first, and the layout they came in.
TextTable table_of(const std::string& path, TradeFile& file) {
    const std::string bytes = file_bytes(path, "交割单文件");
    // The header test unwraps the cells first, so sheet rows and text lines are judged on the same
    // text.
    const auto is_header = [](const std::vector<std::string>& cells) { return looks_like_header(unwrapped(cells)); };
    TextTable table;
    // "PK\x03\x04" is the zip signature (.xlsx) and "\xD0\xCF\x11\xE0" the compound-file signature
    // (.xls). Any other bytes are treated as text, whatever the file's name says.
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xD0\xCF\x11\xE0")) {
        // Only those two signatures reach this line, so the first byte alone tells them apart.
        const bool xlsx = bytes[0] == 'P';
        table.layout = xlsx ? FileLayout::Xlsx : FileLayout::Xls;
        table.rows = xlsx ? read_xlsx(path) : read_xls(path);
        auto header =
            std::find_if(table.rows.begin(), table.rows.end(), [&](const SheetRow& r) { return is_header(r.cells); });
        // Title rows above the header are dropped. When no row is a header, find_if returns end
        // and every row is erased, which read_trade_file reports as a missing header.
        table.rows.erase(table.rows.begin(), header);
        return table;
    }
    try {
        // decode_text records the encoding in file.encoding; for workbooks that field stays empty.
        return cut_text_table(decode_text(bytes, file.encoding), is_header);
    } catch (const EncodingError&) {
        // Rethrown with the path, so callers only ever have to catch BrokerFileError.
        throw BrokerFileError(path, "既不是UTF-8也不是GBK编码的文本");
    }
}

// Reads each field of one data row from its column; a cell that does not read throws with
// its line and column.
class RowReader {
public:
    RowReader(const std::string& path, const std::vector<FieldColumn>& columns, const SheetRow& row)
        : path_(path), columns_(columns), row_(row) {}

    // Currency is read before the other fields because the Code case depends on it. The date check
    // runs after every field has been read, and the kind is derived from the action text last.
    TradeRow read() {
        TradeRow r;
        r.line = row_.line;
        r.currency = text(Field::Currency);
        for (const FieldColumn& c : columns_) read_field(r, c);
        if (r.date.empty()) fail(*find(Field::Date), "日期为空");
        r.kind = action_kind(r.action);
        return r;
    }

private:
    const FieldColumn* find(Field field) const {
        auto it =
            std::find_if(columns_.begin(), columns_.end(), [&](const FieldColumn& c) { return c.field == field; });
        return it == columns_.end() ? nullptr : &*it;
    }

    std::string cell(const FieldColumn& c) const {
        // Columns count from 1. A row shorter than the header reads "" for the cells it lacks
        // instead of failing.
        const size_t i = c.column - 1;
        return i < row_.cells.size() ? unwrap_cell(row_.cells[i]) : "";
    }

    std::string text(Field field) const {
        const FieldColumn* c = find(field);
        return c ? cell(*c) : "";
    }

    // With the default kind this produces a message such as "交割单文件 <path>: 第5行 第3列(成交日期): <what>".
    [[noreturn]] void fail(const FieldColumn& c, const std::string& what) const {
        throw BrokerFileError(path_, "第" + std::to_string(row_.line) + "行 第" + std::to_string(c.column) + "列(" +
                                         c.header + "): " + what);
    }

    // Money fields go through read_money and all others through read_number. The invalid_argument
    // either one throws is turned into an error that names the cell's line and column.
    std::optional<double> number(const FieldColumn& c) const {
        try {
            return is_money_field(c.field) ? read_money(cell(c)) : read_number(cell(c));
        } catch (const std::invalid_argument& e) {
            fail(c, e.what());
        }
    }

    // An absent part leaves the sum unchanged, and the first present part starts the sum from 0.
    // For example, 1.2 and 0.3 give 1.5, while two empty cells leave the sum absent.
    static void add(std::optional<double>& sum, const std::optional<double>& part) {
        if (part) sum = sum.value_or(0) + *part;
    }

    void read_field(TradeRow& r, const FieldColumn& c) const {
        switch (c.field) {
            case Field::Date: try { r.date = read_date(cell(c));
                } catch (const std::invalid_argument& e) {
                    fail(c, e.what());
                }
                // Whether the date is a settlement date is judged from the date column's header
                // text.
                r.settlement_date = is_settlement_date_header(c.header);
                break;
            case Field::Time: r.time = cell(c); break;
            case Field::Action: r.action = cell(c); break;
            // Codes go through read_code unless the currency text contains "港"; in that case they
            // are kept exactly as written.
            case Field::Code: r.code = r.currency.find("港") == std::string::npos ? read_code(cell(c)) : cell(c); break;
            case Field::Name: r.name = cell(c); break;
            case Field::Price: r.price = number(c); break;
            case Field::Quantity: r.quantity = number(c); break;
            case Field::Gross: r.gross = number(c); break;
            case Field::NetCash: r.net_cash = number(c); break;
            case Field::CashBalance: r.cash_balance = number(c); break;
            case Field::ShareBalance: r.share_balance = number(c); break;
            case Field::Commission: r.fees.commission = number(c); break;
            case Field::StampTax: r.fees.stamp_tax = number(c); break;
            case Field::TransferFee: r.fees.transfer_fee = number(c); break;
            case Field::OtherFee: add(r.fees.other, number(c)); break;
            case Field::TotalFee: r.fees.total = number(c); break;
            case Field::TradeId: r.trade_id = cell(c); break;
            case Field::ContractId: r.contract_id = cell(c); break;
            case Field::ShareholderCode: r.shareholder_code = cell(c); break;
            case Field::FundAccount: r.fund_account = cell(c); break;
            // Currency has already been read at the start of read().
            case Field::Currency: break;
        }
    }

    // These are references: the reader must not outlive the path, the columns or the row it was
    // built from, which is why read_trade_file uses each reader within one statement.
    const std::string& path_;
    const std::vector<FieldColumn>& columns_;
    const SheetRow& row_;
};

// Collects every missing field, in required_fields order and joined by "、", so a single error
// names them all.
void check_required(const std::string& path, const TradeFile& file) {
    std::string missing;
    for (Field f : required_fields()) {
        const bool present =
            std::any_of(file.columns.begin(), file.columns.end(), [&](const FieldColumn& c) { return c.field == f; });
        if (!present) missing += (missing.empty() ? "" : "、") + field_caption(f);
    }
    if (!missing.empty())
        throw BrokerFileError(path, "第" + std::to_string(file.header_line) + "行的表头缺少" + missing + "列");
}

// Cells past the header's last column must be empty (many exports end every line with a separator).
void check_width(const std::string& path, const SheetRow& row, size_t width) {
    // Starts at the header's width, with trailing empty header cells already left out.
    for (size_t i = width; i < row.cells.size(); ++i)
        if (!unwrap_cell(row.cells[i]).empty())
            throw BrokerFileError(path, "第" + std::to_string(row.line) + "行 第" + std::to_string(i + 1) +
                                            "列: 表头没有这一列，却有内容 \"" + unwrap_cell(row.cells[i]) + "\"");
}

}  // namespace

TradeFile read_trade_file(const std::string& path) {
    TradeFile file;
    file.path = path;
    const TextTable table = table_of(path, file);
    file.layout = table.layout;
    // No rows means cutting found no line or sheet row that looked like a header.
    if (table.rows.empty()) throw BrokerFileError(path, "找不到表头：没有一行写着成交日期、证券代码、操作等列名");
    const SheetRow& header = table.rows.front();
    file.header_line = header.line;
    file.columns = map_header(unwrapped(header.cells));
    check_required(path, file);
    // Trailing empty header cells are trimmed from the width. For a header cut into "日期", "代码", ""
    // the width is 2, so a row with text in column 3 throws.
    size_t width = header.cells.size();
    while (width > 0 && unwrap_cell(header.cells[width - 1]).empty()) --width;
    // The subtraction cannot wrap, because rows was checked to be non-empty above.
    file.rows.reserve(table.rows.size() - 1);
    // Starting at 1 skips the header row.
    for (size_t i = 1; i < table.rows.size(); ++i) {
        check_width(path, table.rows[i], width);
        file.rows.push_back(RowReader(path, file.columns, table.rows[i]).read());
    }
    return file;
}

}  // namespace durafin::broker
