// Prints report text lines on any paged device (the printer of a print dialog, a PDF) in a
// fixed-width face, where a blank is as wide as a digit and a GBK double-byte character takes
// two columns: Noto Sans Mono CJK SC, which setup-deps installs. One rule fits every report
// to its page: the widest line chooses the orientation (portrait up to 90 columns, else
// landscape), then the font size, so that the widest line fills at most the page's width
// (never larger than 90 columns across a portrait page). A character that the face found does
// not draw at exactly its columns is set alone at its column, so the columns line up in any
// face. A report page ends with 9 blank lines: on paper each report page starts a new sheet
// and those lines are dropped; a page that overflows the sheet continues on the next.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>

#include <filesystem>
#include <string>
#include <vector>

namespace durafin::render {

inline constexpr int kReportColumns = 90;  // the columns across a portrait page

// The widest line, in columns (GBK bytes).
int widest_line(const std::vector<std::string>& lines);

// How the lines go on the device's page: the orientation is set on the device; the face and
// the width of one column (its digit) in device pixels.
struct ReportLayout {
    QFont font;
    double column = 0;
};
ReportLayout fit_page(QPagedPaintDevice& device, const std::vector<std::string>& lines);

// A line in pieces set at their columns: runs of characters that take exactly their columns
// in the face (a blank and a digit one, a Chinese character two), and each character that does
// not ("—" is narrower in the face) alone at its own column.
struct LineRun {
    int column, end;  // the first column and the one after the run
    QString text;
    bool keeps;  // the run's width in the face is its columns
};
std::vector<LineRun> line_runs(const QFontMetricsF& metrics, double column, const std::string& line);

// Fits the page, then prints.
void print_lines(QPagedPaintDevice& device, const std::vector<std::string>& lines);

// The lines as a PDF file (A4); throws std::runtime_error when it cannot be written.
void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace durafin::render
