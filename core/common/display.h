// How figures are shown on screen, one rule for the whole program: every grid, label and box
// shows a figure by its kind, so a sum of money reads the same in every window.
#pragma once

#include <string>
#include <string_view>

namespace durafin {

// The kinds of figure the program shows.
enum class Figure {
    Money,       // an amount of money: thousands separators, two decimals ("2,342,760.29")
    Quantity,    // units, shares, ratios: as typed, the shortest text of the 32-bit value ("76.88");
                 // a 64-bit value with at most six decimals, as ratios are typed ("0.140845")
    Rate,        // a rate or percentage: two decimals ("-12.73")
    UnitPrice,   // the fund's unit price: the four decimals the fund ledger keeps ("1.0235")
    SharePrice,  // a share's price: as typed, at most three decimals ("41.85", "4.215")
};

std::string show_money(double x);
std::string show_quantity(double x);
std::string show_rate(double x);
std::string show_unit_price(double x);
std::string show_share_price(double x);
std::string show_figure(Figure kind, double x);

// A stored number as an edit box shows it for typing: the decimal it was typed as, without
// separators; a value written from a 32-bit working value loses its binary tail ("76.88").
std::string typed_figure(double x);

// The kind of a stored field or of a query's column, by its name (case-insensitive; the
// program's Chinese column titles too). Prices of the fund ledger ("fund2", "tich") are unit
// prices; a price of any other table is a share price. `table` is empty for a query column,
// where the English price columns come from the fund ledger.
Figure figure_of(std::string_view column, std::string_view table = {});

// The widest text a figure of this kind shows, for sizing a column that must hold any value:
// money up to the 32-bit range of whole yuan, rates up to five digits, prices as the
// exchanges quote them.
std::string widest_figure(Figure kind);

}  // namespace durafin
