// The fund ledger Fund2.DB: the journal of investors' payments and of the account's market
// gains, with the running total value, the unit price and the units of every payment. The
// unit price moves only at market rows; a payment buys or redeems units at the price of
// the row before it. Rows are always walked in the ledger's key order (DT, PYCODE, Num,
// CZXH, XABC, B1, row id); a cursor is a row id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/ledger/holdings.h"
#include "core/tables/rows.h"

namespace durafin::fund {

inline constexpr const char* kMarketCode = "***";
inline constexpr const char* kManagerCode = "@@@";
inline constexpr const char* kBadDate = "错的日期，请修改!";
inline constexpr const char* kFutureRow = "记录日期超过今天，需修改后再运行！";
inline constexpr const char* kOutOfRange = "数值超出范围，请修改!";
inline constexpr const char* kCompressQuestion =
    "本操作将删除投入数为0的记录，并合并连续的来自市场的赢利(或亏损)的记录，压缩不影响业绩走势和投资人盈亏。"
    "建议要么常用,要么不用; 如果文件很长并偶然使用并从头重算价格,会产生价格的累积误差. 继续吗?";
inline constexpr const char* kNoHistory = "缺少历史记录,无法填写名称。";
inline constexpr const char* kContinue = "继续吗？";
inline constexpr const char* kCorrectOnlyMarket = "本操作需先用光标指定代码为***的记录";
inline constexpr const char* kCorrectQuestion =
    "本操作需先用光标指定代码为***的记录，操作结果使得该记录不使基金价格产生变化。比如更改结算货币时便需要此操作。继续操作?";
inline constexpr const char* kCodesExplained =
    "代码***是市场赢利或亏损记录(程序写入); @@@是管理人; $加帐号是与其他管理帐户之间的转帐; 以字母开头的是投资人拼音代码。";

// The fields of a ledger row that the recalculation reads and may change, kept for every
// row while a command walks the ledger: about a third of a whole row.
struct CalcRow {
    std::int64_t row_id = 0;
    Date dt;
    std::string pycode;
    double input = 0, unit = 0, inc = 0, price = 0, fund = 0;
    int czxh = 0, num = 0;
    bool beyond_single = false;  // a number of the row lies beyond what a stored number may hold
    bool stale = false;          // to be recomputed even though its running total adds up
};

// Walks the ledger rows `where` selects, in key order, reading only `fields` of each row
// straight from the statement (as the columns after the row id, in that order): the walks
// over every row that need a few of its fields, where a whole typed row per row would cost
// more than their work on it.
class LedgerColumns {
public:
    LedgerColumns(tables::Database& db, const std::vector<const char*>& fields, const tables::Condition& where = {});

    // The next row; false after the last.
    bool next();
    std::int64_t row_id() const { return row_id_; }
    // The columns in turn, as a typed row reads its fields: text as stored, numbers refused
    // when they are no finite number, dates parsed.
    void text(std::string& out);
    double number();
    Date date();
    int integer();

private:
    SQLite::Statement st_;
    std::vector<size_t> fields_;  // each column's field in the table
    std::int64_t row_id_ = 0;
    int column_ = 1;
};

// The ledger rows `where` selects, in key order, each made straight from the statement into
// room reserved for all of them.
std::vector<tables::Fund2Row> read_ledger(tables::Database& db, const tables::Condition& where = {});

class FundLedger {
public:
    FundLedger(tables::Database& db, ledger::Holdings& holdings, Prompter& prompter, Clock& clock);

    // The ledger in key order, read afresh.
    std::vector<tables::Fund2Row> rows();

    // One row read afresh; none when the ledger has no such row.
    std::optional<tables::Fund2Row> row(std::int64_t row_id);

    // When the ledger is opened: the manager row when there is none, then a recalculation
    // from it. A stop of that recalculation has shown its message; opening goes on.
    void open();

    // Recalculates from the cursor to the end: the total value, the unit price and the
    // units of every row after the base row (the cursor, or the nearest row above it with
    // a price). Gives the number of rows recomputed. Numbers the payments afterwards.
    // A date out of range or a value that no whole number holds stops with its message;
    // the rows before it stay saved and nothing is numbered.
    int up_calc(std::int64_t from);

    // Today's market row: the gain of the account's discounted total value since the last
    // day, after today's payments, written as a new row or over today's market row.
    void get_cost3_total();

    // "重算基金价格": from the cursor, today's market row, then again from where the cursor
    // was, and always over at least the last 15 rows. One command.
    void recalculate(std::int64_t cursor);

    // Numbers the payment rows from about 20 rows before the cursor; gives the last number.
    int fillnum(std::int64_t from);

    // The last row with a date (0 for an empty ledger).
    std::int64_t up();

    // The name of the first row with this code ("" when none has it).
    std::string pycode_to_name(const std::string& code);

    // The last row (0 for an empty ledger).
    std::int64_t last_row();

    // Commands of the ledger window (ledger_commands.cpp), each one command.
    // "压缩文件": after its question, deletes market rows without money and merges runs of
    // market gains (or losses); asks whether to recalculate from the first price of 1.
    void compress();
    // "补充汉字": names of rows without one, from the first row of their code; gives how many.
    int fill_names();
    // "校正操作" on a market row: it becomes an account payment, so it no longer moves the price.
    void correct(std::int64_t row_id);
    // "lower": investment type codes of every row but market rows in lower case.
    void lower();
    // "代码解释".
    void explain_codes();

private:
    // The steps of a command, on the rows it read once, which each step keeps as it wrote them.
    std::vector<CalcRow> calc_rows(const tables::Condition& where = {});
    int up_calc(std::vector<CalcRow>& rows, std::int64_t from);
    void add_today(std::vector<CalcRow>& rows, bool recomputed_next = false);
    void reread_today(std::vector<CalcRow>& rows, const Date& today, bool added);
    int recompute(std::vector<CalcRow>& rows, size_t from);
    void write_changed(const CalcRow& r, const CalcRow& before);
    int fill_numbers(std::vector<CalcRow>& rows, size_t from);
    void renumber(CalcRow& r, int num);
    bool has_manager();

    tables::Database& db_;
    ledger::Holdings& holdings_;
    Prompter& prompter_;
    Clock& clock_;
};

// The last row of the ledger in key order (0 for an empty ledger), found without reading the rest.
std::int64_t last_row_id(tables::Database& db);

// Position of a row id in the rows, the last row when it is not there.
template <class Row>
size_t position_of(const std::vector<Row>& rows, std::int64_t row_id) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].row_id == row_id) return i;
    return rows.empty() ? 0 : rows.size() - 1;
}

}  // namespace durafin::fund
