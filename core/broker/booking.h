// Books a broker's trade record into the book, through the same order and settlement path
// as an order typed and confirmed by hand: each trade confirms the matching pending order or
// enters and confirms a new one, at the record's price and date with the fees and cash the
// broker charged; each cash row moves the fund account's cash; bonus shares become an open
// lot. Rows booked before are skipped. The whole record is one command: all or nothing.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/broker/booked_rows.h"
#include "core/broker/statement.h"
#include "core/broker/trade_row.h"
#include "core/common/clock.h"
#include "core/ledger/holdings.h"
#include "core/reference/lookups.h"
#include "core/reference/stock_list.h"

namespace durafin::broker {

struct ImportOptions {
    std::string qsdm, zjzh;
    std::string gddm;      // the shareholder code of rows whose file has none
    bool dry_run = false;  // work everything out, then write nothing
};

// What became of a row.
enum class Outcome {
    Booked,       // a new order entered and confirmed
    Confirmed,    // a pending order of the book confirmed
    Skipped,      // booked before
    Cash,         // the fund account's cash moved
    BonusShares,  // an open lot added
    NoMoney,      // moves nothing: listed only
    Unknown,      // an action the program does not know: listed, not booked
};
std::string outcome_caption(Outcome outcome);

struct ImportedRow {
    int line = 0;
    Outcome outcome = Outcome::Unknown;
    std::string action, code;
    std::string wth;  // the order number booked or confirmed
    std::optional<double> quantity, price, cash;
    std::string note;  // what the booking told about the row
};

struct ImportResult {
    int booked = 0, confirmed = 0, skipped = 0, cash_rows = 0, unknown = 0;
    std::vector<ImportedRow> rows;  // in the order they were booked (date, then line)
};

// A row the book cannot take: the message names the line. Nothing was written.
class ImportRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Importer {
public:
    Importer(tables::Database& db, reference::Lookups& lookups, reference::StockList& stocks,
             ledger::Holdings& holdings, Clock& clock);

    // Books the file into the fund account, then recalculates the holdings, as one command.
    // Throws ImportRefused (or std::invalid_argument for options that do not fit the file)
    // with nothing written.
    ImportResult run(const TradeFile& file, const ImportOptions& options);
    // Books a futures statement's trades as margin orders, with the statement's fees. Without
    // a shareholder code in the options, the fund account's only one is taken.
    ImportResult run(const Statement& statement, const ImportOptions& options);

private:
    ImportResult book(const ImportOptions& options, const std::function<void(ImportResult&)>& body);
    std::string account_shareholder(const ImportOptions& options);

    tables::Database& db_;
    reference::Lookups& lookups_;
    reference::StockList& stocks_;
    ledger::Holdings& holdings_;
    Clock& clock_;
};

}  // namespace durafin::broker
