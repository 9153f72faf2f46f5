// Prints report text lines on any paged device (the printer of a print dialog, a PDF) in
// Noto Sans Mono CJK SC, where a GBK double-byte character takes two columns. The font is
// sized so that 90 columns fill the page width. A report page ends with 9 blank lines: on
// paper each report page starts a new sheet and those lines are dropped; a page that
// overflows the sheet continues on the next.
#pragma once

#include <QPagedPaintDevice>

#include <filesystem>
#include <string>
#include <vector>

namespace durafin::render {

inline constexpr int kReportColumns = 90;

void print_lines(QPagedPaintDevice& device, const std::vector<std::string>& lines);

// The lines as a PDF file (A4); throws std::runtime_error when it cannot be written.
void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace durafin::render
