/*
 * Lays report lines on a paged device. fit_page chooses the orientation from the widest line's GBK
 * width and sizes a fixed-pitch font so that one column is one digit's advance. print_lines then
 * walks the lines, starting a new sheet at each run of nine blank lines and whenever a line would
 * pass the bottom, and draws each line as runs placed at their column. write_pdf drives this on an
 * A4 PDF with 15 mm margins and checks that the file appeared.
 */
#include "render/line_printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/common/text.h"

namespace durafin::render {

namespace {

constexpr size_t kPageGap = 9;  // the blank lines that end a report page

constexpr const char* kReportFace = "Noto Sans Mono CJK SC";

bool page_gap_at(const std::vector<std::string>& lines, size_t i) {
    // This guard stops a read past the end; a blank run shorter than nine lines at the end is
    // printed as ordinary blank lines.
    if (i + kPageGap > lines.size()) return false;
    for (size_t k = i; k < i + kPageGap; ++k)
        if (!lines[k].empty()) return false;
    return true;
}

}  // namespace

int widest_line(const std::vector<std::string>& lines) {
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, gbk_width(line));
    return widest;
}

ReportLayout fit_page(QPagedPaintDevice& device, const std::vector<std::string>& lines) {
    const int widest = widest_line(lines);
    // The orientation is set first so that the page layout read next has the landscape paint
    // rectangle.
    device.setPageOrientation(widest > kReportColumns ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A portrait page holds 90 columns; a wider report gets a landscape page and no larger a
    // font than that, shrunk further when its widest line needs it.
    const QPageLayout layout = device.pageLayout();
    const QSizeF portrait = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const double portrait_width = portrait.width() - margins.left() - margins.right();
    const double page_width = layout.paintRect(QPageLayout::Millimeter).width();
    // On A4 with 15 mm margins, portrait gives 180 mm and landscape 267 mm, so landscape holds
    // floor(90 × 267 / 180) = 133 columns. A 100-column report is therefore set at 133 columns, no
    // larger than portrait; a 150-column report uses 150, and portrait stays at 90.
    const int columns =
        std::max({kReportColumns, widest, static_cast<int>(std::floor(kReportColumns * page_width / portrait_width))});
    const double slot = static_cast<double>(device.width()) / columns;
    ReportLayout fit;
    fit.font = QFont(kReportFace);
    fit.font.setStyleHint(QFont::TypeWriter);
    fit.font.setFixedPitch(true);
    fit.font.setPixelSize(std::max(1, static_cast<int>(2 * slot)));  // a column is half an em in this face
    // Another face may be wider: shrink it until a digit fits its slot.
    const double digit = QFontMetricsF(fit.font, &device).horizontalAdvance(QLatin1Char('0'));
    // With a slot of 10 px and a digit measuring 12 px at 20 px, the font shrinks to 20 × 10 / 12
    // = 16 px.
    if (digit > slot) fit.font.setPixelSize(std::max(1, static_cast<int>(fit.font.pixelSize() * slot / digit)));
    // The measured digit advance, not the slot, becomes the column width that runs are placed by.
    fit.column = QFontMetricsF(fit.font, &device).horizontalAdvance(QLatin1Char('0'));
    return fit;
}

std::vector<LineRun> line_runs(const QFontMetricsF& metrics, double column, const std::string& line) {
    std::vector<LineRun> runs;
    int at = 0;
    for (const char32_t c : QString::fromStdString(line).toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const int columns = gbk_width(one.toStdString());
        // A character keeps its columns when its advance is within 1% of columns × column. Keeping
        // characters join the previous keeping run; every other character starts a run of its own,
        // so its neighbours are placed from their own column.
        const bool keeps = std::abs(metrics.horizontalAdvance(one) - columns * column) <= 0.01 * column;
        if (keeps && !runs.empty() && runs.back().keeps) {
            runs.back().text += one;
        } else {
            runs.push_back({at, at, one, keeps});
        }
        at += columns;
        runs.back().end = at;
    }
    return runs;
}

void print_lines(QPagedPaintDevice& device, const std::vector<std::string>& lines) {
    const ReportLayout fit = fit_page(device, lines);
    QPainter painter(&device);
    painter.setFont(fit.font);
    const QFontMetricsF metrics(fit.font, &device);
    const double bottom = device.height();
    double y = metrics.ascent();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (page_gap_at(lines, i)) {
            // The nine blank lines are skipped. A new sheet starts only if lines remain, so a gap
            // at the very end leaves no empty page.
            i += kPageGap - 1;
            if (i + 1 < lines.size()) device.newPage(), y = metrics.ascent();
            continue;
        }
        // A line whose descent would pass the bottom moves to a new sheet, with the baseline back
        // at the ascent.
        if (y + metrics.descent() > bottom) device.newPage(), y = metrics.ascent();
        for (const LineRun& run : line_runs(metrics, fit.column, lines[i]))
            painter.drawText(QPointF(run.column * fit.column, y), run.text);
        y += metrics.lineSpacing();
    }
}

void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    print_lines(pdf, lines);
    // An absent or empty file after printing is reported as a runtime_error.
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) == 0)
        throw std::runtime_error("无法写入PDF文件" + file.string());
}

}  // namespace durafin::render
