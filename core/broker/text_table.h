// The text layouts of a trade record: decoding (UTF-8 with or without a BOM, else GBK) and
// cutting lines into cells by tabs, by commas or, for space-aligned text, by the columns of
// the header counted in display width (a Chinese character takes two columns).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/broker/trade_row.h"

namespace durafin::broker {

// One line or sheet row cut into cells, the cells' text as written (not yet unwrapped).
struct SheetRow {
    int line = 0;  // counting from 1
    std::vector<std::string> cells;
};

// The whole file. Throws BrokerFileError ("<kind> <path>: 文件不存在") when it is missing or unreadable.
std::string file_bytes(const std::string& path, const std::string& kind);

// The bytes as UTF-8, and the name of the encoding they were in ("UTF-8" or "GBK"). A BOM
// is dropped. Throws EncodingError for bytes that are neither UTF-8 nor GBK.
std::string decode_text(std::string_view bytes, std::string& encoding);

// The lines of a text that are not blank, each with its number (counting from 1), a CR
// before the line feed removed.
struct TextLine {
    int line = 0;
    std::string text;
};
std::vector<TextLine> text_lines(std::string_view utf8);

// A text table cut into cells from its header on: the header is the first line that
// `is_header` accepts once cut by its own separator (a tab, else a comma, else blanks), and
// every later line is cut the same way. Lines before the header (titles) and blank lines are
// left out. Returns no rows when no line is a header. Space-aligned text is cut where a
// display column is blank on every line (see AlignedColumns in the source).
struct TextTable {
    FileLayout layout = FileLayout::TabText;
    std::vector<SheetRow> rows;  // the header first
};
TextTable cut_text_table(std::string_view utf8, const std::function<bool(const std::vector<std::string>&)>& is_header);

}  // namespace durafin::broker
