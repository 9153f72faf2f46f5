#include "core/broker/text_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/common/text.h"

namespace durafin::broker {

namespace {

std::vector<std::string> split_on(std::string_view line, char separator) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t at = line.find(separator); at != std::string_view::npos; at = line.find(separator, start)) {
        cells.emplace_back(line.substr(start, at - start));
        start = at + 1;
    }
    cells.emplace_back(line.substr(start));
    return cells;
}

// Commas inside double quotes belong to the cell ("1,234.00"); the quotes stay for unwrap_cell.
std::vector<std::string> split_csv(std::string_view line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// A run of non-blank characters and the display columns it covers, [begin, end).
struct Token {
    std::string text;
    int begin = 0;
    int end = 0;
};

std::vector<Token> tokens_of(std::string_view line) {
    std::vector<Token> tokens;
    int column = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++column;
            ++i;
            continue;
        }
        Token t;
        t.begin = column;
        while (i < line.size() && line[i] != ' ') {
            size_t length = 1;
            const unsigned char c = line[i];
            if (c >= 0xF0) length = 4;
            else if (c >= 0xE0) length = 3;
            else if (c >= 0xC0) length = 2;
            t.text += line.substr(i, length);
            i += length;
        }
        column += gbk_width(t.text);
        t.end = column;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// The header column a value belongs to among `candidates`: the one its span overlaps most,
// else the nearest.
size_t closest_header(const Token& value, const std::vector<Token>& header, const std::vector<size_t>& candidates) {
    size_t best = candidates.front();
    int best_overlap = -1;
    int best_distance = 1 << 30;
    for (size_t c : candidates) {
        const int overlap = std::min(value.end, header[c].end) - std::max(value.begin, header[c].begin);
        const int distance = std::abs((value.begin + value.end) - (header[c].begin + header[c].end));
        if (std::max(overlap, 0) > best_overlap || (overlap <= 0 && best_overlap == 0 && distance < best_distance)) {
            best = c;
            best_overlap = std::max(overlap, 0);
            best_distance = distance;
        }
    }
    return best;
}

// Space-aligned columns. What separates two columns is a display column that is blank on
// every line: each run of columns used by some line is a block. A block under two or more
// header names (a value wider than the gap between them) gives each value the name it
// overlaps most. A block under no name holds values that stick out of a narrower header:
// numbers right-aligned under a left-aligned header, or text left-aligned under a
// right-aligned one. Which way the headers lean is read from the blocks holding one name
// and wider than it (flush left or flush right in its block), and the nameless block goes
// to the neighbour on that side: to the left of it when the headers are flush left.
class AlignedColumns {
public:
    AlignedColumns(const std::vector<Token>& header, const std::vector<std::string>& lines) : header_(header) {
        std::vector<bool> used;
        const auto mark = [&](const Token& t) {
            if (used.size() < static_cast<size_t>(t.end)) used.resize(t.end, false);
            std::fill(used.begin() + t.begin, used.begin() + t.end, true);
        };
        for (const Token& t : header) mark(t);
        for (const std::string& line : lines)
            for (const Token& t : tokens_of(line)) mark(t);
        for (size_t i = 0; i < used.size();) {
            if (!used[i]) {
                ++i;
                continue;
            }
            Block b{static_cast<int>(i), 0, {}};
            while (i < used.size() && used[i]) ++i;
            b.end = static_cast<int>(i);
            for (size_t c = 0; c < header.size(); ++c)
                if (header[c].begin >= b.begin && header[c].end <= b.end) b.names.push_back(c);
            blocks_.push_back(std::move(b));
        }
        name_the_nameless();
    }

    std::vector<std::string> cut(std::string_view line) const {
        std::vector<std::string> cells(header_.size());
        for (const Token& t : tokens_of(line)) {
            const Block& b =
                *std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return t.begin < b.end; });
            std::string& cell = cells[closest_header(t, header_, b.names)];
            if (!cell.empty()) cell += ' ';
            cell += t.text;
        }
        return cells;
    }

private:
    struct Block {
        int begin = 0;
        int end = 0;
        std::vector<size_t> names;
    };

    bool headers_flush_left() const {
        int left = 0;
        int right = 0;
        for (const Block& b : blocks_) {
            if (b.names.size() != 1) continue;
            const Token& name = header_[b.names.front()];
            if (name.begin == b.begin && name.end < b.end) ++left;
            if (name.end == b.end && name.begin > b.begin) ++right;
        }
        return left >= right;
    }

    void name_the_nameless() {
        const bool left = headers_flush_left();
        std::vector<Block> named = blocks_;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (!blocks_[i].names.empty()) continue;
            std::optional<size_t> before;
            std::optional<size_t> after;
            for (size_t j = i; j-- > 0;)
                if (!blocks_[j].names.empty()) {
                    before = blocks_[j].names.back();
                    break;
                }
            for (size_t j = i + 1; j < blocks_.size(); ++j)
                if (!blocks_[j].names.empty()) {
                    after = blocks_[j].names.front();
                    break;
                }
            named[i].names = {(left && before) || !after ? *before : *after};
        }
        blocks_ = std::move(named);
    }

    const std::vector<Token>& header_;
    std::vector<Block> blocks_;
};

FileLayout layout_of(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return FileLayout::TabText;
    if (line.find(',') != std::string_view::npos) return FileLayout::CommaText;
    return FileLayout::SpaceText;
}

std::vector<std::string> cut(std::string_view line, FileLayout layout) {
    return layout == FileLayout::TabText ? split_on(line, '\t') : split_csv(line);
}

std::vector<std::string> header_cells(const std::vector<Token>& tokens) {
    std::vector<std::string> cells;
    for (const Token& t : tokens) cells.push_back(t.text);
    return cells;
}

}  // namespace

std::string file_bytes(const std::string& path, const std::string& kind) {
    if (!std::filesystem::is_regular_file(path)) throw BrokerFileError(path, "文件不存在", kind);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) throw BrokerFileError(path, "无法读取文件", kind);
    return bytes.str();
}

std::string decode_text(std::string_view bytes, std::string& encoding) {
    encoding = "UTF-8";
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (is_valid_utf8(bytes)) return std::string(bytes);
    encoding = "GBK";
    return gbk_to_utf8(bytes);
}

std::vector<TextLine> text_lines(std::string_view utf8) {
    std::vector<TextLine> lines;
    int number = 0;
    for (std::string_view rest = utf8; !rest.empty();) {
        const size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!trim(line).empty()) lines.push_back({number, std::move(line)});
    }
    return lines;
}

TextTable cut_text_table(std::string_view utf8, const std::function<bool(const std::vector<std::string>&)>& is_header) {
    TextTable table;
    std::vector<std::string> lines;
    std::vector<int> numbers;
    std::vector<Token> header;
    for (TextLine& l : text_lines(utf8)) {
        if (table.rows.empty()) {
            const FileLayout layout = layout_of(l.text);
            header = tokens_of(l.text);
            std::vector<std::string> cells =
                layout == FileLayout::SpaceText ? header_cells(header) : cut(l.text, layout);
            if (!is_header(cells)) continue;
            table.layout = layout;
            table.rows.push_back({l.line, std::move(cells)});
        } else {
            lines.push_back(std::move(l.text));
            numbers.push_back(l.line);
        }
    }
    if (table.layout == FileLayout::SpaceText && !table.rows.empty()) {
        const AlignedColumns columns(header, lines);
        for (size_t i = 0; i < lines.size(); ++i) table.rows.push_back({numbers[i], columns.cut(lines[i])});
        return table;
    }
    for (size_t i = 0; i < lines.size(); ++i) table.rows.push_back({numbers[i], cut(lines[i], table.layout)});
    return table;
}

}  // namespace durafin::broker
