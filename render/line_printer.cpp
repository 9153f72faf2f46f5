#include "render/line_printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace durafin::render {

namespace {

constexpr size_t kPageGap = 9;  // the blank lines that end a report page

QFont report_font(const QPaintDevice& device) {
    QFont font("Noto Sans Mono CJK SC");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A column is half an em in this face: 90 columns across the page.
    font.setPixelSize(std::max(1, 2 * device.width() / kReportColumns));
    return font;
}

bool page_gap_at(const std::vector<std::string>& lines, size_t i) {
    if (i + kPageGap > lines.size()) return false;
    for (size_t k = i; k < i + kPageGap; ++k)
        if (!lines[k].empty()) return false;
    return true;
}

}  // namespace

void print_lines(QPagedPaintDevice& device, const std::vector<std::string>& lines) {
    QPainter painter(&device);
    const QFont font = report_font(device);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const double bottom = device.height();
    double y = metrics.ascent();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (page_gap_at(lines, i)) {
            i += kPageGap - 1;
            if (i + 1 < lines.size()) device.newPage(), y = metrics.ascent();
            continue;
        }
        if (y + metrics.descent() > bottom) device.newPage(), y = metrics.ascent();
        painter.drawText(QPointF(0, y), QString::fromStdString(lines[i]));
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
