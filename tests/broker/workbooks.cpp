/*
 * Builds the workbooks these tests read. write_xlsx turns the rows into one sheet's XML and a
 * shared-strings part, then zips them through libzip together with fixed workbook, relationship,
 * style and second-sheet parts. write_xls writes a Python script of sheet.write calls and runs it
 * with python3 and xlwt. Both take the same SheetRows and leave empty text cells out of the sheet.
 * Number cells carry their decimal text straight into the file, and only the xlsx path uses the
 * date flag, through a date style.
 */
#include "broker/workbooks.h"

#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace durafin::test {

namespace {

// Works byte by byte, so the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Turns a 0-based column into spreadsheet letters, in bijective base 26. Column 0 gives n = 1, so
// "A". Column 26 gives n = 27: 26 % 26 = 0 yields 'A', then n = 1 yields another 'A', so "AA".
std::string column_letters(size_t column) {
    std::string letters;
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

// The sheet and its shared strings, each text cell one new shared string.
std::pair<std::string, std::string> sheet_and_strings(const SheetRows& rows) {
    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    std::string strings;
    // Counts the text cells. Each one takes the next index, so the count and the unique count
    // written below stay equal even when texts repeat.
    int count = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const SheetCell& cell = rows[r][c];
            // An empty text cell is left out entirely, so the sheet has a gap there rather than an
            // empty string.
            if (cell.text.empty()) continue;
            const std::string ref = column_letters(c) + std::to_string(r + 1);
            if (cell.number) {
                // Style 1 is the three-decimal format and style 2 the date format. The decimal
                // text goes into <v> as given, without escaping.
                sheet += "<c r=\"" + ref + "\" s=\"" + (cell.date ? "2" : "1") + "\"><v>" + cell.text + "</v></c>";
            } else {
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(count++) + "</v></c>";
                strings += "<si><t>" + xml_escaped(cell.text) + "</t></si>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The header is built after the loop, because the string count is known only then.
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                             R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
                             std::to_string(count) + "\" uniqueCount=\"" + std::to_string(count) + "\">";
    return {sheet, head + strings + "</sst>"};
}

// Numbers go in bare, as Python float literals. Text is single-quoted with quotes and backslashes
// escaped; other bytes, UTF-8 included, are copied as they are.
std::string python_literal(const SheetCell& cell) {
    if (cell.number) return cell.text;
    std::string out = "'";
    for (char c : cell.text) out += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "'";
}

}  // namespace

SheetCell text_cell(std::string text) { return {std::move(text), false}; }
SheetCell number_cell(std::string decimal) { return {std::move(decimal), true}; }
SheetCell date_cell(std::string serial) { return {std::move(serial), true, true}; }

void write_xlsx(const std::filesystem::path& path, const SheetRows& rows) {
    const auto [sheet, strings] = sheet_and_strings(rows);
    // The relationships list sheet2 before sheet1, so the reader has to follow the workbook's r:id
    // links to reach Sheet1 rather than take the first worksheet relationship. The second sheet's
    // one cell is never part of the expected rows.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/><sheet name="Sheet2" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/worksheets/sheet2.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>第二页</t></is></c></row></sheetData></worksheet>)"},
        {"xl/sharedStrings.xml", strings},
        // Styles: 0 general, 1 three decimals (a custom format), 2 the built-in short date.
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>)"
         R"(<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>)"
         R"(<cellXfs count="3"><xf numFmtId="0" xfId="0"/><xf numFmtId="164" xfId="0"/><xf numFmtId="14" xfId="0"/></cellXfs>)"
         R"(</styleSheet>)"},
    };
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at the path. On failure the reason is left in
    // error.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, text] : parts) {
        // With 0 as the last argument, libzip does not free these buffers. They live in parts
        // until the function returns, after zip_close has read them.
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add rejects still belongs to the caller, so it is freed
            // before the archive is discarded without being written.
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name);
        }
    }
    // The archive is written only here, which is why the part buffers must still be alive.
    if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + path.string());
}

void write_xls(const std::filesystem::path& path, const SheetRows& rows) {
    // The script sits next to the output, as the output path with .py appended.
    const std::filesystem::path script = path.string() + ".py";
    std::ofstream py(script);
    py << "import sys, xlwt\nbook = xlwt.Workbook(encoding='utf-8')\nsheet = book.add_sheet('Sheet1')\n";
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].text.empty())
                py << "sheet.write(" << r << ", " << c << ", " << python_literal(rows[r][c]) << ")\n";
    // Adds a second sheet, as in the xlsx, then saves to the path passed as argv[1].
    py << "book.add_sheet('Sheet2').write(0, 0, 'x')\nbook.save(sys.argv[1])\n";
    py.close();
    // The Debian python first: python3-xlwt is installed for it, and a python3 earlier on the
    // PATH (a virtual environment) may lack it.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command =
            std::string(python) + " '" + script.string() + "' '" + path.string() + "' 2>/dev/null";
        // The first interpreter that exits with 0 wins. stderr is discarded, so a missing python
        // or xlwt shows only as the final exception.
        if (std::system(command.c_str()) == 0) return;
    }
    throw std::runtime_error("python3 with xlwt (Debian package python3-xlwt) could not write " + path.string());
}

}  // namespace durafin::test
