// Dividend tax by holding period. For a security type with the option, a cash dividend is
// paid gross and the tax is charged when the shares are sold: the sold shares are taken from
// the holder's purchases first in, first out by purchase date, and the dividend each took
// part in is taxed at 20 % when the shares were held one calendar month or less, 10 % up to
// one calendar year, and not at all beyond. The holding period runs from the purchase date to
// the day before the sale settles (a sale settles on its trade date here).
//
// The purchases are kept in `dividend_lots` (one row per purchase still held, with the gross
// dividend each of its shares received), updated at every long buy and sale that settles and
// at every corporate action, so that a sale reads only its holder's rows of the code through
// one index. Bonus shares join the purchase they were issued on (they keep its holding period
// and share its dividend); rights shares are a purchase of their own on the registration date.
// Every dividend an account receives is recorded in `dividend_credits`, every tax charged in
// `dividend_tax`, for the yearly figures.
#pragma once

#include <optional>
#include <string>

#include "core/common/dates.h"
#include "core/tables/database.h"

namespace durafin::ledger {

// Who holds shares of a code: the broker, fund account and shareholder code.
struct Holder {
    std::string qsdm, zjzh, gddm, code;
};

// The rate of the tax on the dividend of shares bought on `bought` and sold in a sale that
// settles on `sold`: 0.2, 0.1 or 0.
double dividend_tax_rate(const Date& bought, const Date& sold);

// The date a calendar month count after `day`, on the same day of the month or the month's
// last day when it is shorter (2025-01-31 plus one month is 2025-02-28).
Date plus_months(const Date& day, int months);

// A long purchase that settled.
void record_purchase(tables::Database& db, const Holder& holder, const Date& day, double shares);

// Takes the shares of a sale settled on `sold` from the holder's purchases, oldest first, and
// gives the tax on the dividend they received, to the cent. Sold shares beyond the purchases
// recorded (lots typed into the holdings by hand) carry no tax.
double take_sold_shares(tables::Database& db, const Holder& holder, const Date& sold, double shares);

// A corporate action on the shares of a code bought on or before the registration date:
// each share's dividend grows by the gross amount per share; bonus shares (`ratio` new shares
// per share) multiply each purchase's shares and spread its dividend over them; rights shares
// are a new purchase dated the registration date.
void credit_dividend_per_share(tables::Database& db, const std::string& code, const Date& registered, double per_share);
void add_bonus_shares(tables::Database& db, const std::string& code, const Date& registered, double ratio);

// A dividend credited to a holder: on the registration date, the shares entitled and the gross
// amount per share, the tax withheld at payment and what the cash row moved by.
struct DividendCredit {
    Date day;
    Holder holder;
    double shares = 0, per_share = 0, gross = 0, tax = 0, net = 0;
};
void record_credit(tables::Database& db, const DividendCredit& credit);

// A dividend tax charged: by a sale's settlement (`wth` its order number) or booked from a
// broker's record. `kFromSettlement`, `kFromImport` are the sources.
inline constexpr const char* kFromSettlement = "settlement";
inline constexpr const char* kFromImport = "import";
struct DividendTax {
    Date day;
    Holder holder;
    std::string wth;
    double shares = 0, tax = 0;
    std::string source;
};
// Gives the new row's id.
std::int64_t record_tax(tables::Database& db, const DividendTax& tax);

// How far a broker's tax row may lie from the sale whose tax it is, in days either side.
inline constexpr int kTaxMatchDays = 7;

// A tax a sale charged that a broker's tax row matches: of the fund account and code, within
// kTaxMatchDays of the row's date, not matched before; one of the same amount first, else the
// nearest in date. It is marked matched. Gives its id and amount.
struct ChargedTax {
    std::int64_t id = 0;
    double tax = 0;
};
std::optional<ChargedTax> match_charged_tax(tables::Database& db, const std::string& zjzh, const std::string& code,
                                            const Date& day, double amount);
// Sets a charged tax to the broker's figure, and marks a tax row as matched.
void correct_charged_tax(tables::Database& db, std::int64_t id, double tax);
void mark_tax_matched(tables::Database& db, std::int64_t id);

// The settlement's sentence on the tax it charged.
std::string dividend_tax_sentence(double tax);
inline constexpr const char* kDividendTaxSentenceStart = "按持股期限扣红利税";

}  // namespace durafin::ledger
