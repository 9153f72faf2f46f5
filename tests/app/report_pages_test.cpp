// Printed reports fit their page. Every report the programs print or save as PDF goes
// through render::print_lines; here each report's lines (the reviewed texts of the core tests,
// and the demo book's holdings, fund ledger and statistics reports) are fitted to an A4 PDF
// page and measured in the chosen face on that page.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPdfWriter>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/analysis/statistics.h"
#include "core/common/text.h"
#include "core/fund/ledger_report.h"
#include "core/ledger/holdings_report.h"
#include "core/shell/session.h"
#include "core/tables/installation.h"
#include "render/line_printer.h"
#include "support/temp_dir.h"

namespace durafin::render {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Report {
    std::string name;
    std::vector<std::string> lines;
};

// The reviewed report texts of the core tests.
std::vector<Report> reviewed_reports() {
    std::vector<Report> reports;
    for (const char* area : {"ledger", "fund", "analysis"})
        for (const auto& e : fs::directory_iterator(fs::path(DURAFIN_TEST_SOURCE_DIR) / area / "expected"))
            if (e.path().filename() != "recalc_golden.txt")  // a table dump, not a report
                reports.push_back({e.path().filename().string(), read_lines(e.path())});
    return reports;
}

// The demo book's reports that the windows print.
std::vector<Report> demo_reports(const fs::path& home) {
    tables::create_installation(home, true);
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{Date(2026, 12, 12), 10, 0, 0}};
    shell::Login login(home, prompter, clock);
    const std::unique_ptr<shell::Session> s = login.log_in(tables::kDemoAccount, "");
    std::vector<Report> reports{
        {"demo holdings", ledger::holdings_report(s->db(), ledger::EditorView::Holdings, s->clock())},
        {"demo fund ledger", fund::ledger_report_lines(fund::ledger_report_rows(s->fund().rows(), 0), clock.now())}};
    analysis::Statistics stats(s->db(), s->holdings(), prompter, clock);
    for (analysis::StatsChoice c : {analysis::StatsChoice{0, 1, 0}, analysis::StatsChoice{1, 1, 2},
                                    analysis::StatsChoice{1, 3, 3}, analysis::StatsChoice{2, 1, 0}}) {
        prompter.expect_question(std::string("本操作将根据显示选择打印报告,") +
                                     (c.kind >= 2 ? "打印成交历史和平仓报告需用光标指定起始记录,"
                                                    "唯选最下面的记录将打印一页最新内容;"
                                                  : "") +
                                     "继续吗？",
                                 true);
        const auto lines = stats.report(c, stats.grid(c), 0);
        if (lines) reports.push_back({"demo statistics " + std::to_string(c.kind) + std::to_string(c.content), *lines});
    }
    return reports;
}

void expect_fits(const Report& r, const fs::path& pdf_file) {
    QPdfWriter pdf(QString::fromStdString(pdf_file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    const ReportLayout fit = fit_page(pdf, r.lines);
    const int widest = widest_line(r.lines);
    EXPECT_EQ(pdf.pageLayout().orientation(), widest > kReportColumns ? QPageLayout::Landscape : QPageLayout::Portrait)
        << r.name << ": " << widest << " columns";
    const QFontMetricsF metrics(fit.font, &pdf);
    EXPECT_LE(fit.column * std::max(widest, kReportColumns), pdf.width() + 0.5) << r.name;
    for (const std::string& line : r.lines) {
        const std::vector<LineRun> runs = line_runs(metrics, fit.column, line);
        int columns = 0;
        for (const LineRun& run : runs) {
            const double width = metrics.horizontalAdvance(run.text);
            // blanks as wide as digits, Chinese characters two columns: only the rule's dash,
            // narrower in this face, is set alone
            if (!run.keeps) EXPECT_EQ(run.text, "—") << r.name << ": " << line;
            else EXPECT_NEAR(width, (run.end - run.column) * fit.column, 0.01 * fit.column) << r.name << ": " << line;
            ASSERT_LE(run.column * fit.column + width, pdf.width()) << r.name << ": past the page's edge: " << line;
            columns = run.end;
        }
        EXPECT_EQ(columns, gbk_width(line));
    }
}

TEST(ReportPages, EveryReportFitsThePageWidthInAFixedWidthFace) {
    test::TempDir dir;
    std::vector<Report> reports = reviewed_reports();
    for (Report& r : demo_reports(dir.path() / "demo")) reports.push_back(std::move(r));
    ASSERT_GE(reports.size(), 18u);
    for (const Report& r : reports) expect_fits(r, dir.path() / "page.pdf");
}

TEST(ReportPages, OrientationAndSizeFollowTheWidestLine) {
    test::TempDir dir;
    struct Case {
        int columns;
        QPageLayout::Orientation orientation;
        int columns_across;  // the columns the font is sized for
    } cases[] = {{40, QPageLayout::Portrait, 90},
                 {90, QPageLayout::Portrait, 90},
                 {91, QPageLayout::Landscape, 133},  // the portrait font: 90 × 267 / 180 columns across
                 {160, QPageLayout::Landscape, 160},
                 {240, QPageLayout::Landscape, 240}};
    for (const Case& c : cases) {
        // a widest line of digits and Chinese characters, under a short one
        std::string wide;
        while (gbk_width(wide) + 2 <= c.columns) wide += gbk_width(wide) % 4 ? "额" : "1.";
        wide += std::string(static_cast<size_t>(c.columns - gbk_width(wide)), '0');
        QPdfWriter pdf(QString::fromStdString((dir.path() / "page.pdf").string()));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        const ReportLayout fit = fit_page(pdf, {"短", wide});
        EXPECT_EQ(pdf.pageLayout().orientation(), c.orientation) << c.columns;
        // the face's size is whole pixels: each column may lose under a pixel of its slot
        EXPECT_LE(fit.column * c.columns_across, pdf.width()) << c.columns;
        EXPECT_GE(fit.column * c.columns_across, pdf.width() - c.columns_across) << c.columns;
        EXPECT_LE(QFontMetricsF(fit.font, &pdf).horizontalAdvance(QString::fromStdString(wide)), pdf.width());
    }
}

}  // namespace
}  // namespace durafin::render
