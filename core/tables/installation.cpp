/*
 * Builds new installations from shipped CSV data and locates that data and the help pages.
 * create_installation works in a hidden sibling folder, `.<name>.durafin-init`. It writes the
 * incomplete marker there first, then loads the reference data and account list. Next it makes
 * each account database by attaching it to the shared one, and copies the address list. It closes
 * the database before fixing permissions and moving the result into place. Any failure removes the
 * build folder and any parent folders this call created. parse_csv, load_data_file and
 * load_data_folder form the loading path, each feeding the next, and report problems as
 * DataFileError with file and line.
 */
#include "core/tables/installation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/common/text.h"
#include "core/tables/dividend_lots.h"

namespace durafin::tables {

namespace fs = std::filesystem;

namespace {

// The folders of the shipped data.
constexpr const char* kReferenceFolder = "reference";
constexpr const char* kAccountFolder = "account";
constexpr const char* kDemoFolder = "demo";

// Prefix for data-file error messages, naming the file and the 1-based line.
std::string at_line(const std::string& file, int line) {
    return "数据文件" + file + "第" + std::to_string(line) + "行: ";
}

// The reserved accounts, in the order of the account list.
struct ReservedAccount {
    const char* name;
    const char* subdir;
};
// add_account and the account directories follow this order, so the account list gets the owner
// account first.
constexpr ReservedAccount kReserved[] = {{kOwnerAccount, kOwnerSubdir}, {kDemoAccount, kDemoSubdir}};

// The download addresses of the exchanges' quote files, a text file the user edits.
constexpr const char* kAddressList = "SJLJ.TXT";

// The pieces of an installation that create_installation makes.
constexpr const char* kPieces[] = {kSharedFile, kOwnerSubdir, kDemoSubdir, kTemplateSubdir, kAddressList};

// Refuses a path that is a plain file, a folder that already has the shared database, or any
// reserved or template subfolder that already holds an account file. It runs after
// clear_incomplete, so an interrupted run's leftovers never cause a refusal.
void refuse_existing(const fs::path& dir) {
    if (fs::exists(dir) && !fs::is_directory(dir)) throw InstallationError("不是目录: " + dir.string());
    if (fs::exists(dir / kSharedFile)) throw InstallationError("该目录已有Durafin安装: " + dir.string());
    for (const char* sub : {kOwnerSubdir, kDemoSubdir, kTemplateSubdir}) {
        fs::path file = dir / sub / kAccountFile;
        if (fs::exists(file)) throw InstallationError("该目录已有Durafin帐户数据文件: " + file.string());
    }
}

// Removes what an interrupted installation left in `dir`, the marker last, so that a
// second interruption leaves it still recognised as incomplete.
void clear_incomplete(const fs::path& dir) {
    for (const char* piece : kPieces) {
        fs::remove_all(dir / piece);
        // Also removes SQLite's journal, write-ahead-log and shared-memory files beside each
        // piece. For folder pieces these names do not exist and fs::remove just returns false.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(dir / (std::string(piece) + suffix));
    }
    fs::remove(dir / kIncompleteMarker);
}

// Only the user who installed may read the book: folders 0700, files 0600.
void make_private(const fs::path& dir) {
    using fs::perms;
    // The folder itself first, then every entry below it; the walk includes nested account
    // folders.
    fs::permissions(dir, perms::owner_all);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        fs::permissions(e.path(), e.is_directory() ? perms::owner_all : perms::owner_read | perms::owner_write);
}

void write_marker(const fs::path& dir) {
    std::ofstream marker(dir / kIncompleteMarker);
    marker << "Durafin installation in progress\n";
    // Checked after writing, so both a failed open and a failed write are reported.
    if (!marker) throw InstallationError("不能写入安装目录: " + dir.string());
}

// Moves the finished installation from `built` into `dir`: one rename when `dir` is
// missing; into an existing folder (which stays the same folder) piece by piece under the
// marker, removed last.
void move_into_place(const fs::path& built, const fs::path& dir) {
    // Removed before the move, so the installed folder never carries the marker from the build.
    fs::remove(built / kIncompleteMarker);
    if (!fs::exists(dir)) {
        fs::rename(built, dir);
        return;
    }
    // While pieces move one by one, dir holds the marker. An interruption here leaves dir
    // recognised as incomplete, and the next call clears it.
    write_marker(dir);
    for (const char* piece : kPieces)
        if (fs::exists(built / piece)) fs::rename(built / piece, dir / piece);
    // fs::remove deletes only an empty folder; built should be empty here because every piece was
    // moved out of it.
    fs::remove(built);
    fs::remove(dir / kIncompleteMarker);
}

void add_account(Database& db, const ReservedAccount& account, bool now) {
    Record r(table_def("z"));
    r.set_text("User_name", account.name);
    r.set_text("User_password", "");  // no password (passwords are stored as salted hashes)
    r.set_text("Subdir", account.subdir);
    r.set_boolean("Now", now);
    db.insert(r);
}

// Makes one account database from the template data (and the demo book when asked).
void make_account(Database& db, const fs::path& data_dir, const fs::path& shipped, bool demo_book) {
    // The account is attached for the whole load and detached afterwards. fill_dividend_lots runs
    // last in the same command, so it sees the template and demo rows just loaded.
    db.attach_account(data_dir, true);
    db.command([&] {
        load_data_folder(db, shipped / kAccountFolder, Alias::Wsp);
        if (demo_book) load_data_folder(db, shipped / kDemoFolder, Alias::Wsp);
        fill_dividend_lots(db.sql(), "wsp");
    });
    db.detach_account();
}

}  // namespace

// Checks run in order and the first problem wins. For example "   " fails as empty, "a/b" as a
// path, ".x" for its leading dot, and "Empty" as reserved, because it is lower-cased before the
// comparison. front() is reached only for a non-empty name.
std::string subdir_problem(std::string_view subdir) {
    if (trim(std::string(subdir)).empty()) return "目录名为空";
    if (subdir.find_first_of("/\\:") != std::string_view::npos) return "不能含有路径";
    for (unsigned char c : subdir)
        if (c < 0x20 || c == 0x7f) return "含有控制字符";
    if (subdir == "." || subdir == ".." || subdir.front() == '.') return "不能以.开头";
    if (to_lower_ascii(std::string(subdir)) == kTemplateSubdir) return "是保留的目录名";
    return "";
}

// Uses the Linux /proc link to the running executable. Any error gives an empty path. Example:
// /usr/bin/durafin gives /usr/share/durafin.
fs::path installed_share_dir() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (program.parent_path().parent_path() / "share" / "durafin").lexically_normal();
}

namespace {

// The installed folder when the running program has one, else the source tree's.
fs::path installed_or(const char* folder, const char* source_dir) {
    fs::path installed = installed_share_dir() / folder;
    // Falls back to the compiled-in source folder when the executable path is unknown or the
    // installed folder does not exist.
    return !installed_share_dir().empty() && fs::is_directory(installed) ? installed : fs::path(source_dir);
}

}  // namespace

fs::path shipped_data_dir() {
    const char* env = std::getenv("DURAFIN_DATA");
    // A set but empty DURAFIN_DATA is ignored.
    if (env && *env) return fs::path(env);
    return installed_or("data", DURAFIN_SOURCE_DATA_DIR);
}

fs::path shipped_help_dir() { return installed_or("help", DURAFIN_SOURCE_HELP_DIR); }

// A single pass over the text that tracks the current line for messages. `line` advances at each
// line end and at each newline inside quotes, so a record's `line` is where it starts. A lone CR
// not followed by LF stays in the field as data.
std::vector<CsvRecord> parse_csv(std::string_view text, const std::string& file) {
    std::vector<CsvRecord> out;
    size_t i = 0;
    const size_t n = text.size();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    int line = 1;
    auto line_end = [&](size_t k) { return text[k] == '\n' || (text[k] == '\r' && k + 1 < n && text[k + 1] == '\n'); };
    auto skip_line_end = [&] {
        // CRLF advances two bytes, LF one.
        i += text[i] == '\r' ? 2 : 1;
        ++line;
    };
    while (i < n) {
        if (line_end(i)) {  // a blank line
            skip_line_end();
            continue;
        }
        CsvRecord rec;
        rec.line = line;
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                int opened = line;
                ++i;
                for (;;) {
                    // An unterminated quote is reported at the line where it opened, not at the
                    // end of the text.
                    if (i >= n) throw DataFileError(at_line(file, opened) + "引号没有结束");
                    char c = text[i];
                    if (c == '"') {
                        // A doubled quote inside quotes stands for one quote character; for
                        // example "a""b" yields a"b.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
                // After a closing quote only a comma, a line end or the end of the text may
                // follow; "ab"c is an error.
                if (i < n && text[i] != ',' && !line_end(i))
                    throw DataFileError(at_line(file, line) + "引号结束后应是逗号或行尾");
            } else {
                while (i < n && text[i] != ',' && !line_end(i)) {
                    if (text[i] == '"') throw DataFileError(at_line(file, line) + "不带引号的值中有引号");
                    field += text[i++];
                }
            }
            rec.fields.push_back(std::move(field));
            // A comma always starts another field, so "a,b," at a line end gives three fields, the
            // last one empty.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            // At the end of the text there is no line end to skip.
            if (i < n) skip_line_end();
            break;
        }
        out.push_back(std::move(rec));
    }
    return out;
}

int load_data_file(Database& db, const fs::path& csv_file) {
    const std::string file = csv_file.string();
    // The table comes from the file name without its extension.
    const TableDef* t = find_table_def(csv_file.stem().string());
    if (!t) throw DataFileError("数据文件" + file + "的名字不是表名");
    std::ifstream in(csv_file, std::ios::binary);
    if (!in) throw DataFileError("不能读取数据文件" + file);
    std::stringstream content;
    content << in.rdbuf();
    if (in.bad()) throw DataFileError("不能读取数据文件" + file);
    const std::string text = content.str();
    // The whole file is read as bytes and checked as UTF-8 before any parsing.
    if (!is_valid_utf8(text)) throw DataFileError("数据文件" + file + "不是UTF-8文本");

    std::vector<CsvRecord> records = parse_csv(text, file);
    if (records.empty()) throw DataFileError("数据文件" + file + "没有标题行");
    const CsvRecord& header = records.front();
    // columns[c] is the table field index for CSV column c; a repeated field name is refused.
    std::vector<size_t> columns;  // field index of each column
    for (const std::string& raw : header.fields) {
        std::string name = trim(raw);
        int index = t->field_index(name);
        if (index < 0) throw DataFileError(at_line(file, header.line) + "表" + t->file + "没有字段\"" + name + "\"");
        if (std::find(columns.begin(), columns.end(), static_cast<size_t>(index)) != columns.end())
            throw DataFileError(at_line(file, header.line) + "字段" + name + "出现两次");
        columns.push_back(static_cast<size_t>(index));
    }

    int inserted = 0;
    for (size_t k = 1; k < records.size(); ++k) {
        const CsvRecord& rec = records[k];
        // Each data row must have exactly as many values as the header; a short or long row stops
        // the whole load.
        if (rec.fields.size() != columns.size())
            throw DataFileError(at_line(file, rec.line) + "有" + std::to_string(rec.fields.size()) + "个值, 标题行有" +
                                std::to_string(columns.size()) + "个字段");
        Record r(*t);
        for (size_t c = 0; c < columns.size(); ++c) {
            const FieldDef& f = t->fields[columns[c]];
            try {
                r.set_text(f.name, rec.fields[c]);
            } catch (const std::exception& e) {
                throw DataFileError(at_line(file, rec.line) + e.what());
            }
            // Any difference from the trimmed input, other than the trimming itself, is reported
            // as a value too long for the field.
            if (f.type == FieldType::Text && r.text(f.name) != trim(rec.fields[c]))
                throw DataFileError(at_line(file, rec.line) + "字段" + t->file + "." + f.name + "的值太长(最多" +
                                    std::to_string(f.width) + "字节): \"" + trim(rec.fields[c]) + "\"");
        }
        try {
            db.insert(r);
        } catch (const std::exception& e) {
            // Insert failures, such as a duplicate key, get the file and line prefix added.
            throw DataFileError(at_line(file, rec.line) + e.what());
        }
        ++inserted;
    }
    return inserted;
}

int load_data_folder(Database& db, const fs::path& folder, Alias alias) {
    // A path that is not a folder loads nothing and returns 0.
    if (!fs::is_directory(folder)) return 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && to_lower_ascii(entry.path().extension().string()) == ".csv")
            files.push_back(entry.path());
    // Files are sorted by path, so tables load in a fixed order whatever order the folder listing
    // gives.
    std::sort(files.begin(), files.end());
    int rows = 0;
    for (const fs::path& f : files) {
        const TableDef* t = find_table_def(f.stem().string());
        if (!t) throw DataFileError("数据文件" + f.string() + "的名字不是表名");
        // The table's alias is checked before anything from that file is inserted.
        if (t->alias != alias)
            throw DataFileError("数据文件" + f.string() + "的表" + t->file + "不属于" +
                                (alias == Alias::Curr ? "安装目录" : "帐户目录"));
        rows += load_data_file(db, f);
    }
    return rows;
}

void create_installation(const fs::path& dir, bool demo) { create_installation(dir, demo, shipped_data_dir()); }

bool is_incomplete_installation(const fs::path& dir) { return fs::exists(dir / kIncompleteMarker); }

void create_installation(const fs::path& dir_in, bool demo, const fs::path& data_dir) {
    fs::path dir = fs::absolute(dir_in).lexically_normal();
    // A trailing separator leaves an empty filename, so the parent is taken; "inst/" becomes
    // "inst".
    if (!dir.has_filename()) dir = dir.parent_path();  // "inst/" names "inst"
    if (!fs::is_directory(data_dir / kReferenceFolder))
        throw DataFileError("找不到Durafin数据文件目录: " + (data_dir / kReferenceFolder).string());
    // Clearing comes before refuse_existing, so an interrupted installation is rebuilt rather than
    // refused.
    if (is_incomplete_installation(dir)) clear_incomplete(dir);
    refuse_existing(dir);

    // Built beside the target under a fixed name, so that what a killed run left there is
    // found and replaced by the next one.
    const fs::path built = dir.parent_path() / ("." + dir.filename().string() + ".durafin-init");
    fs::remove_all(built);
    fs::path made_parent;  // the outermost folder above `dir` that this call makes
    // Walks up while the folders are missing and keeps the outermost one. Example: for /a/b/c/inst
    // with only /a present, made_parent is /a/b. The catch block removes it to undo
    // create_directories.
    for (fs::path p = dir.parent_path(); !fs::exists(p) && p != p.parent_path(); p = p.parent_path()) made_parent = p;
    try {
        fs::create_directories(dir.parent_path());
        fs::create_directory(built);
        fs::permissions(built, fs::perms::owner_all);
        // The marker goes in first, so a killed run leaves a folder that the next call recognises
        // and clears.
        write_marker(built);
        {
            std::unique_ptr<Database> db = Database::open(built, true);
            db->command([&] {
                load_data_folder(*db, data_dir / kReferenceFolder, Alias::Curr);
                for (const ReservedAccount& a : kReserved)
                    add_account(*db, a, std::string(a.subdir) == (demo ? kDemoSubdir : kOwnerSubdir));
            });
            for (const ReservedAccount& a : kReserved)
                make_account(*db, built / a.subdir, data_dir, demo && std::string(a.subdir) == kDemoSubdir);
            make_account(*db, built / kTemplateSubdir, data_dir, false);
        }  // closed: the write-ahead logs are folded into the files and removed
        // The address list is copied only when the shipped reference folder has one.
        if (fs::exists(data_dir / kReferenceFolder / kAddressList))
            fs::copy_file(data_dir / kReferenceFolder / kAddressList, built / kAddressList);
        // Permissions are set after every file exists and before the move, so the installed files
        // are private from the start.
        make_private(built);
        move_into_place(built, dir);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(built, ec);
        if (!made_parent.empty()) fs::remove_all(made_parent, ec);
        throw;
    }
}

}  // namespace durafin::tables
