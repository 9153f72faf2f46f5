/*
 * Holds the margin calculator's inputs and box text. calculate turns the per-lot margin, lot units
 * and price into ratio text. store parses that text and writes it into every lx row of the type.
 * show_type fills the label beside the inputs.
 */
#include "core/reference/margin.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::reference {

std::string margin_ratio_text(double ratio) {
    // With the defaults, 1500 / 10 / 3000 gives 0.05, shown as "0.05". Outside this range %.4g is
    // used instead, so 0.001234 stays readable.
    if (ratio >= 0.01 && ratio < 10000.0) return general_format(ratio).substr(0, 5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", ratio);
    return buf;
}

void MarginForm::show_type(const std::string& lx) {
    type_label.clear();
    // With several rows for the code, the last one read sets the label; with none, the label stays
    // empty.
    for (const tables::Record& r : db_.select(tables::table_def("lx"), "", {"\"Lx\" = ?", {lx}}))
        type_label = r.text("Lxm") + r.text("Lx");
}

void MarginForm::calculate() {
    if (units == 0 || price == 0) stop_with(prompter_, kMarginZero);
    // A 32-bit ratio would show 0.12 as 0.119: its general format is 0.119999997317791.
    const long double r = (static_cast<long double>(per_lot) / units) / price;
    ratio = margin_ratio_text(static_cast<double>(r));
}

void MarginForm::store(const std::string& lx) {
    double value = 0;
    try {
        value = parse_number(ratio);
    } catch (const std::invalid_argument&) {
        stop_with(prompter_, kMarginNotPositive);
    }
    // The negated test also refuses NaN, which compares false with everything.
    if (!(value > 0)) stop_with(prompter_, kMarginNotPositive);
    const tables::Condition type{"\"Lx\" = ?", {lx}};
    // Counting before the command makes an unknown type throw invalid_argument and not a stop,
    // with nothing written.
    if (db_.count(tables::table_def("lx"), type) == 0) throw std::invalid_argument("没有类型码" + lx);
    db_.command([&] {
        for (tables::Record r : db_.select(tables::table_def("lx"), "", type)) {
            r.set_number("Bzj_rate", value);
            db_.update(r);
        }
    });
}

}  // namespace durafin::reference
