// "report year": the yearly report of the fund accounts' gains, printed, saved or as JSON.
#include <iostream>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/png_output.h"
#include "core/common/text_report.h"
#include "core/report/yearly_report.h"

namespace durafin::cli {

namespace {

// Filled by the option parser before the callback runs; an empty string means that option was not
// given.
struct YearArgs {
    int year = 0;
    std::string qsdm, zjzh, out, pdf;
};

// One account's figures, or the total's, as a JSON object. Each closed lot becomes an object with
// ISO dates, and irr is null when it has no value while irr_note is kept either way.
nlohmann::json figures_json(const report::YearFigures& f) {
    nlohmann::json lots = nlohmann::json::array();
    for (const report::ClosedLot& l : f.lots)
        lots.push_back({{"code", l.code},
                        {"qty", l.qty},
                        {"opened", l.opened.iso()},
                        {"closed", l.closed.iso()},
                        {"gain", l.gain}});
    return {{"qsdm", f.qsdm},           {"zjzh", f.zjzh},
            {"opening", f.opening},     {"closing", f.closing},
            {"money_in", f.money_in},   {"money_out", f.money_out},
            {"realised", f.realised},   {"unrealised", f.unrealised},
            {"dividends", f.dividends}, {"dividend_tax", f.dividend_tax},
            {"interest", f.interest},   {"fees", f.fees},
            {"other", f.other},         {"irr", f.irr.value ? nlohmann::json(*f.irr.value) : nlohmann::json(nullptr)},
            {"irr_note", f.irr.note},   {"lots", lots}};
}

nlohmann::json report_json(const report::YearReport& r) {
    nlohmann::json accounts = nlohmann::json::array();
    for (const report::YearFigures& f : r.accounts) accounts.push_back(figures_json(f));
    // The total is built the same way, then loses the broker code and account number, which only
    // belong to single accounts.
    nlohmann::json total = figures_json(r.total);
    total.erase("qsdm"), total.erase("zjzh");
    return {{"year", r.year},
            {"opening_day", r.opening_day.iso()},
            {"closing_day", r.closing_day.iso()},
            {"accounts", accounts},
            {"total", total}};
}

// Checks the arguments, revalues the holdings when they changed, builds the report and then sends
// it to one kind of output. A broker code alone is refused, while an account number alone is
// allowed.
void year_report(Context& ctx, const YearArgs& a) {
    if (a.year < 1900 || a.year > 9999) throw std::invalid_argument("--year应是四位数的年份, 例如2025");
    if (!a.qsdm.empty() && a.zjzh.empty()) throw std::invalid_argument("--qsdm要和--zjzh一起给出");
    shell::Session& s = ctx.session();
    s.holdings().up_calc_if_changed();  // the report reads the holdings as valued now
    const report::YearReport r = report::yearly_report(s.db(), s.prompter(), a.year, {a.qsdm, a.zjzh});
    // In JSON mode nothing else happens: --pdf and --out are ignored and no text lines are built.
    if (ctx.options.json) {
        std::cout << json_text(report_json(r)) << "\n";
        return;
    }
    const std::vector<std::string> lines = report::yearly_report_lines(r);
    // The PDF and the text file can both be written in one run, and each prints its path. The
    // report itself goes to standard output only when neither was asked for.
    if (!a.pdf.empty()) {
        write_pdf(a.pdf, lines);
        std::cout << a.pdf << "\n";
    }
    if (!a.out.empty()) {
        write_report(a.out, lines);
        std::cout << a.out << "\n";
    }
    if (a.pdf.empty() && a.out.empty())
        for (const std::string& line : lines) std::cout << line << "\n";
}

}  // namespace

void add_report_commands(CLI::App& app, Context& ctx) {
    CLI::App* report = app.add_subcommand("report", "全帐户报告");
    report->require_subcommand(1);
    // Shared so the callback, which runs after this function returns, still owns the storage the
    // options write into.
    auto a = std::make_shared<YearArgs>();
    CLI::App* year =
        report->add_subcommand("year", "年度收益报告: 每个资金帐户和合计的期初期末市值、进出资金、收益和费用");
    year->add_option("--year", a->year, "年份, 例如2025")->required();
    year->add_option("--qsdm", a->qsdm, "只报告这个券商代码的帐户");
    year->add_option("--zjzh", a->zjzh, "只报告这个资金帐号");
    year->add_option("--out", a->out, "写入这个文本文件");
    year->add_option("--pdf", a->pdf, "写入这个PDF文件");
    // ctx is captured by reference, so it must outlive the parsed app.
    year->callback([&ctx, a] { year_report(ctx, *a); });
}

}  // namespace durafin::cli
