/*
 * Reads the first worksheet of an xlsx or xls workbook into rows, each holding its line number and
 * the text of every cell. For xlsx, workbook_parts runs first because it finds the entry names of
 * the first sheet, the shared strings and the styles through the workbook and its relationships.
 * shared_strings and date_styles then build lookup tables that sheet_rows uses to turn each cell's
 * raw value into text: a string, a number in general format, or an ISO date. For xls, FreeXL reads
 * the first sheet cell by cell. Both paths drop blank rows but keep the line numbers of the rows
 * that remain, and every failure becomes a BrokerFileError carrying the file's path.
 */
#include "core/broker/spreadsheets.h"

#include <expat.h>
#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "core/common/dates.h"
#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::broker {

namespace {

// ---- xlsx ----------------------------------------------------------------------------------

struct ZipCloser {
    // zip_discard closes the archive without writing anything back; the archive is only ever
    // opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPointer = std::unique_ptr<zip_t, ZipCloser>;

// The whole entry as text, or "" when the workbook has no such entry.
std::string entry_text(zip_t* zip, const std::string& path, const std::string& name, bool required) {
    // The entry's size comes from zip_stat, and the text is read in one go. A missing entry throws
    // when it is required and otherwise gives "". A short read always throws, so partial text is
    // never returned.
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    if (zip_stat(zip, name.c_str(), 0, &stat) == 0) file = zip_fopen(zip, name.c_str(), 0);
    if (!file) {
        if (required) throw BrokerFileError(path, "xlsx文件缺少 " + name);
        return "";
    }
    std::string text(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size)) throw BrokerFileError(path, "xlsx文件损坏，无法读出 " + name);
    return text;
}

// Element names without their namespace prefix ("x:c" -> "c").
std::string local_name(const char* name) {
    // The last colon decides, and a name with no colon is returned whole.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

std::string attribute(const char** attributes, const std::string& name) {
    // Expat passes attributes as a null-terminated run of name and value pairs. Matching by local
    // name lets "id" find a prefixed "r:id". A missing attribute gives "".
    for (int i = 0; attributes[i]; i += 2)
        if (local_name(attributes[i]) == name) return attributes[i + 1];
    return "";
}

// Each callback is optional and is skipped when unset. Names reach the callbacks with their prefix
// already stripped.
struct XmlEvents {
    std::function<void(const std::string&, const char**)> start;
    std::function<void(const std::string&)> end;
    std::function<void(std::string_view)> text;
};

// The whole text is parsed in one call marked final. Character data can still arrive in several
// pieces, so text handlers must append. On a parse error, the message gives the entry and Expat's
// line number.
void parse_xml(const std::string& path, const std::string& entry, const std::string& xml, XmlEvents& events) {
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    XML_SetUserData(parser.get(), &events);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const char* name, const char** attributes) {
            auto* e = static_cast<XmlEvents*>(data);
            if (e->start) e->start(local_name(name), attributes);
        },
        [](void* data, const char* name) {
            auto* e = static_cast<XmlEvents*>(data);
            if (e->end) e->end(local_name(name));
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const char* s, int length) {
        auto* e = static_cast<XmlEvents*>(data);
        if (e->text) e->text(std::string_view(s, length));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
        throw BrokerFileError(path, "xlsx文件损坏，" + entry + " 第" +
                                        std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                                        "行: " + XML_ErrorString(XML_GetErrorCode(parser.get())));
}

// The part of the workbook's first sheet and of its shared strings, through the workbook's
// relationships ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml").
struct WorkbookParts {
    // Paths inside the archive. shared_strings and styles stay empty when the relationships list
    // no such part.
    std::string first_sheet;
    std::string shared_strings;
    std::string styles;
    bool date1904 = false;  // day 0 is 1904-01-01, not 1899-12-30
};

// A relative target is resolved under "xl/"; "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", and "/xl/styles.xml" becomes "xl/styles.xml".
std::string part_path(const std::string& target) { return target.starts_with("/") ? target.substr(1) : "xl/" + target; }

// The first <sheet> in document order is taken, and its relationship id is found through
// attribute(a, "id"). The relationships part must already have been read to turn that id into a
// path, so it is parsed second. date1904 counts as set for either "1" or "true".
WorkbookParts workbook_parts(zip_t* zip, const std::string& path) {
    std::string sheet_id;
    WorkbookParts parts;
    XmlEvents workbook;
    workbook.start = [&](const std::string& name, const char** a) {
        if (name == "sheet" && sheet_id.empty()) sheet_id = attribute(a, "id");
        if (name == "workbookPr")
            parts.date1904 = attribute(a, "date1904") == "1" || attribute(a, "date1904") == "true";
    };
    parse_xml(path, "xl/workbook.xml", entry_text(zip, path, "xl/workbook.xml", true), workbook);
    if (sheet_id.empty()) throw BrokerFileError(path, "xlsx文件没有工作表");
    XmlEvents rels;
    rels.start = [&](const std::string& name, const char** a) {
        if (name != "Relationship") return;
        if (attribute(a, "Id") == sheet_id) parts.first_sheet = part_path(attribute(a, "Target"));
        if (attribute(a, "Type").ends_with("/sharedStrings")) parts.shared_strings = part_path(attribute(a, "Target"));
        if (attribute(a, "Type").ends_with("/styles")) parts.styles = part_path(attribute(a, "Target"));
    };
    const std::string rels_entry = "xl/_rels/workbook.xml.rels";
    parse_xml(path, rels_entry, entry_text(zip, path, rels_entry, true), rels);
    if (parts.first_sheet.empty()) throw BrokerFileError(path, "xlsx文件找不到第一个工作表");
    return parts;
}

// Each <si> is one string: the text of its <t> elements, runs joined, phonetic guides (<rPh>) left out.
std::vector<std::string> shared_strings(zip_t* zip, const std::string& path, const std::string& entry) {
    // The phonetic counter tracks nesting, so <t> text inside any <rPh> is ignored. Each <si> adds
    // one string, which makes a string's index its position, the number an s-type cell holds.
    std::vector<std::string> strings;
    if (entry.empty()) return strings;
    bool in_text = false;
    int phonetic = 0;
    XmlEvents events;
    events.start = [&](const std::string& name, const char**) {
        if (name == "si") strings.emplace_back();
        if (name == "rPh") ++phonetic;
        if (name == "t") in_text = phonetic == 0;
    };
    events.end = [&](const std::string& name) {
        if (name == "rPh") --phonetic;
        if (name == "t") in_text = false;
    };
    events.text = [&](std::string_view s) {
        if (in_text && !strings.empty()) strings.back() += s;
    };
    parse_xml(path, entry, entry_text(zip, path, entry, true), events);
    return strings;
}

// A number format shows a date when it is one of the built-in date formats, or its code
// (quoted text and [colour] or [$-locale] parts left out) has a year or a day in it.
bool is_date_format(int id, const std::string& code) {
    // In the code scan, a double quote toggles quoted text, and brackets are skipped while outside
    // quotes. For example, "yyyy-mm-dd" is a date through its 'y', and "0.00" is not. In "[Red]0"
    // the 'd' is bracketed and ignored, so it is not a date either.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    bool quoted = false;
    bool bracketed = false;
    for (char c : code) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '[') bracketed = true;
        if (!quoted && c == ']') bracketed = false;
        if (!quoted && !bracketed && (c == 'y' || c == 'Y' || c == 'd' || c == 'D')) return true;
    }
    return false;
}

// For each cell style (the s attribute of a cell), whether it shows a date.
std::vector<bool> date_styles(zip_t* zip, const std::string& path, const std::string& entry) {
    // Custom codes are found only when their numFmt element comes before the xf that uses them.
    // Only xf elements inside cellXfs are counted, so index s in the result matches a cell's s
    // attribute. An xf without numFmtId counts as format 0.
    std::vector<bool> dates;
    if (entry.empty()) return dates;
    std::map<int, std::string> codes;
    bool in_cell_styles = false;
    XmlEvents events;
    events.start = [&](const std::string& name, const char** a) {
        if (name == "numFmt") codes[std::stoi(attribute(a, "numFmtId"))] = attribute(a, "formatCode");
        if (name == "cellXfs") in_cell_styles = true;
        if (name == "xf" && in_cell_styles) {
            const std::string id = attribute(a, "numFmtId");
            const int number = id.empty() ? 0 : std::stoi(id);
            dates.push_back(is_date_format(number, codes[number]));
        }
    };
    events.end = [&](const std::string& name) {
        if (name == "cellXfs") in_cell_styles = false;
    };
    parse_xml(path, entry, entry_text(zip, path, entry, true), events);
    return dates;
}

// A date cell's serial number as "yyyy-mm-dd" (its time of day left out).
std::string serial_date(double serial, bool date1904) {
    // Flooring drops the time of day, so 45000.75 is taken as day 45000.
    const int days = static_cast<int>(std::floor(serial));
    return Date::from_serial(days - (date1904 ? 24107 : 25569)).iso();
}

// "BC12" -> column 54 (counting from 0), or -1 when the reference has no letters.
int column_of_reference(const std::string& reference) {
    // For "BC12": B gives 2, then C gives 2×26+3 = 55, and subtracting 1 gives 54. Only upper-case
    // letters count, so "12" gives -1.
    int column = 0;
    size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
        column = column * 26 + (reference[i] - 'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// The raw value is reparsed and written back through general_format; text that is not a number
// becomes an error naming the sheet line.
std::string number_text(const std::string& path, const std::string& raw, int line) {
    try {
        return general_format(parse_number(raw));
    } catch (const std::invalid_argument&) {
        throw BrokerFileError(path, "第" + std::to_string(line) + "行: 数字单元格无效: \"" + raw + "\"");
    }
}

// type, date, value and column describe the cell being read and are reset at each <c>. A row
// without an r attribute takes the previous line plus 1, or 1 if it is the first row. A cell
// without a reference goes after the row's last cell.
std::vector<SheetRow> sheet_rows(zip_t* zip, const std::string& path, const WorkbookParts& parts,
                                 const std::vector<std::string>& strings, const std::vector<bool>& dates) {
    const std::string& entry = parts.first_sheet;
    std::vector<SheetRow> rows;
    std::string type;
    bool date = false;
    std::string value;
    int column = 0;
    bool in_value = false;
    XmlEvents events;
    events.start = [&](const std::string& name, const char** a) {
        if (name == "row") {
            const std::string r = attribute(a, "r");
            // Cells that appear before any <row> are ignored, since every cell handler checks rows
            // first.
            rows.push_back({r.empty() ? (rows.empty() ? 1 : rows.back().line + 1) : std::stoi(r), {}});
        } else if (name == "c" && !rows.empty()) {
            type = attribute(a, "t");
            const std::string style = attribute(a, "s");
            const size_t s = style.empty() ? 0 : std::stoul(style);
            date = s < dates.size() && dates[s];
            const int c = column_of_reference(attribute(a, "r"));
            column = c >= 0 ? c : static_cast<int>(rows.back().cells.size());
            value.clear();
        } else if (name == "v" || name == "t") {
            in_value = true;
        }
    };
    events.end = [&](const std::string& name) {
        if (name == "v" || name == "t") in_value = false;
        if (name != "c" || rows.empty()) return;
        std::string cell = value;
        if (type == "s") {
            // An s-type cell with no value gets index strings.size(), so it fails the range check
            // below instead of reading a string.
            const size_t index = value.empty() ? strings.size() : std::stoul(value);
            if (index >= strings.size())
                throw BrokerFileError(path,
                                      "第" + std::to_string(rows.back().line) + "行: 共享字符串编号无效: " + value);
            cell = strings[index];
        } else if (type.empty() || type == "n") {
            if (!value.empty()) cell = number_text(path, value, rows.back().line);
            // number_text runs first, so a bad number in a date cell is reported as a bad number
            // before its serial is converted.
            if (!value.empty() && date) cell = serial_date(parse_number(value), parts.date1904);
        }
        std::vector<std::string>& cells = rows.back().cells;
        // Columns skipped in the sheet are filled with empty strings, so each cell stays at its
        // own index.
        if (cells.size() <= static_cast<size_t>(column)) cells.resize(column + 1);
        cells[column] = cell;
    };
    events.text = [&](std::string_view s) {
        if (in_value) value += s;
    };
    parse_xml(path, entry, entry_text(zip, path, entry, true), events);
    // Rows whose cells are all blank after trimming are removed only after parsing, and the
    // remaining rows keep their sheet line numbers.
    std::erase_if(rows, [](const SheetRow& r) {
        return std::all_of(r.cells.begin(), r.cells.end(), [](const std::string& c) { return trim(c).empty(); });
    });
    return rows;
}

// ---- xls -----------------------------------------------------------------------------------

struct XlsCloser {
    void operator()(const void* handle) const { freexl_close(handle); }
};

// A cell FreeXL cannot read gives "" rather than an error. Dates and times come back as FreeXL's
// own text, and doubles go through general_format, as xlsx numbers do.
std::string xls_cell(const void* handle, unsigned row, unsigned short column) {
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK) return "";
    switch (cell.type) {
        case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return general_format(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return cell.value.text_value ? cell.value.text_value : "";
        default: return "";
    }
}

}  // namespace

std::vector<SheetRow> read_xlsx(const std::string& path) {
    int error = 0;
    // libzip's numeric error code is turned into its message before being reported.
    ZipPointer zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string what = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw BrokerFileError(path, "不是可读的xlsx文件: " + what);
    }
    try {
        const WorkbookParts parts = workbook_parts(zip.get(), path);
        return sheet_rows(zip.get(), path, parts, shared_strings(zip.get(), path, parts.shared_strings),
                          date_styles(zip.get(), path, parts.styles));
    } catch (const std::logic_error& e) {  // a number attribute (r, s, numFmtId) that is not one
        throw BrokerFileError(path, std::string("xlsx文件损坏，有编号或数字属性无效 (") + e.what() + ")");
    }
}

std::vector<SheetRow> read_xls(const std::string& path) {
    const void* raw = nullptr;
    const int opened = freexl_open(path.c_str(), &raw);
    // The handle is owned before the result is checked, so a handle FreeXL returned along with an
    // error is still closed. A null handle never reaches the deleter.
    std::unique_ptr<const void, XlsCloser> handle(raw);
    if (opened != FREEXL_OK || !raw)
        throw BrokerFileError(path, "不是可读的xls文件 (FreeXL错误 " + std::to_string(opened) + ")");
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(raw, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK)
        throw BrokerFileError(path, "xls文件没有可读的工作表");
    std::vector<SheetRow> out;
    // FreeXL counts rows from 0 and lines count from 1. Every kept row holds exactly the sheet's
    // column count of cells, and blank rows are skipped without renumbering the rest.
    for (unsigned r = 0; r < rows; ++r) {
        SheetRow row{static_cast<int>(r) + 1, {}};
        bool blank = true;
        for (unsigned short c = 0; c < columns; ++c) {
            row.cells.push_back(xls_cell(raw, r, c));
            blank = blank && trim(row.cells.back()).empty();
        }
        if (!blank) out.push_back(std::move(row));
    }
    return out;
}

}  // namespace durafin::broker
