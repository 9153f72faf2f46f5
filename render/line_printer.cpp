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

// A face keeps the columns when a blank and every digit are as wide as "0" and a Chinese
// character twice as wide.
bool keeps_columns(const QFontMetricsF& m) {
    const double digit = m.horizontalAdvance(QLatin1Char('0'));
    auto same = [](double a, double b) { return std::abs(a - b) < 0.01 * b; };
    for (QChar c : QStringLiteral(" 19.,-"))
        if (!same(m.horizontalAdvance(c), digit)) return false;
    return same(m.horizontalAdvance(QStringLiteral("额")), 2 * digit);
}

bool page_gap_at(const std::vector<std::string>& lines, size_t i) {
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
    device.setPageOrientation(widest > kReportColumns ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A portrait page holds 90 columns; a wider report gets a landscape page and no larger a
    // font than that, shrunk further when its widest line needs it.
    const QPageLayout layout = device.pageLayout();
    const QSizeF portrait = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const double portrait_width = portrait.width() - margins.left() - margins.right();
    const double page_width = layout.paintRect(QPageLayout::Millimeter).width();
    const int columns =
        std::max({kReportColumns, widest, static_cast<int>(std::floor(kReportColumns * page_width / portrait_width))});
    ReportLayout fit;
    fit.column = static_cast<double>(device.width()) / columns;
    fit.font = QFont(kReportFace);
    fit.font.setStyleHint(QFont::TypeWriter);
    fit.font.setFixedPitch(true);
    fit.font.setPixelSize(std::max(1, static_cast<int>(2 * fit.column)));  // a column is half an em here
    const QFontMetricsF metrics(fit.font, &device);
    // Another face may be wider: shrink it until a digit fits a column.
    const double digit = metrics.horizontalAdvance(QLatin1Char('0'));
    if (digit > fit.column)
        fit.font.setPixelSize(std::max(1, static_cast<int>(fit.font.pixelSize() * fit.column / digit)));
    fit.fixed_pitch = keeps_columns(QFontMetricsF(fit.font, &device));
    return fit;
}

namespace {

// One line; a face that does not keep the columns gets each character at its column.
void draw_line(QPainter& painter, const ReportLayout& fit, double y, const std::string& line) {
    const QString text = QString::fromStdString(line);
    if (fit.fixed_pitch) {
        painter.drawText(QPointF(0, y), text);
        return;
    }
    int column = 0;
    for (const uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (c != ' ') painter.drawText(QPointF(column * fit.column, y), one);
        column += gbk_width(one.toStdString());
    }
}

}  // namespace

void print_lines(QPagedPaintDevice& device, const std::vector<std::string>& lines) {
    const ReportLayout fit = fit_page(device, lines);
    QPainter painter(&device);
    painter.setFont(fit.font);
    const QFontMetricsF metrics(fit.font, &device);
    const double bottom = device.height();
    double y = metrics.ascent();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (page_gap_at(lines, i)) {
            i += kPageGap - 1;
            if (i + 1 < lines.size()) device.newPage(), y = metrics.ascent();
            continue;
        }
        if (y + metrics.descent() > bottom) device.newPage(), y = metrics.ascent();
        draw_line(painter, fit, y, lines[i]);
        y += metrics.lineSpacing();
    }
}

void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    print_lines(pdf, lines);
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) == 0)
        throw std::runtime_error("无法写入PDF文件" + file.string());
}

}  // namespace durafin::render
