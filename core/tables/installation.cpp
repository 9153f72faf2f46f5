#include "core/tables/installation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/common/text.h"

namespace durafin::tables {

namespace fs = std::filesystem;

namespace {

// The folders of the shipped data.
constexpr const char* kReferenceFolder = "reference";
constexpr const char* kAccountFolder = "account";
constexpr const char* kDemoFolder = "demo";

std::string at_line(const std::string& file, int line) {
    return "数据文件" + file + "第" + std::to_string(line) + "行: ";
}

// The reserved accounts, in the order of the account list.
struct ReservedAccount {
    const char* name;
    const char* subdir;
};
constexpr ReservedAccount kReserved[] = {{kOwnerAccount, kOwnerSubdir}, {kDemoAccount, kDemoSubdir}};

// What one call of create_installation made, so that a failure can take back exactly that.
class Undo {
public:
    // Notes the directory before it is made: the outermost directory that does not exist
    // yet is the one to remove; an existing one is kept.
    void directory(const fs::path& dir) {
        fs::path outermost;
        for (fs::path p = dir; !p.empty() && !fs::exists(p); p = p.parent_path()) {
            outermost = p;
            if (p == p.parent_path()) break;
        }
        if (!outermost.empty()) trees_.push_back(outermost);
    }
    // Notes a database file that is about to be made, with SQLite's side files.
    void database(const fs::path& file) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) files_.push_back(file.string() + suffix);
    }
    void run() noexcept {
        std::error_code ec;
        for (const auto& f : files_) fs::remove(f, ec);
        for (auto it = trees_.rbegin(); it != trees_.rend(); ++it) fs::remove_all(*it, ec);
    }

private:
    std::vector<fs::path> trees_;
    std::vector<fs::path> files_;
};

void refuse_existing(const fs::path& dir) {
    if (fs::exists(dir / kSharedFile)) throw InstallationError("该目录已有Durafin安装: " + dir.string());
    if (fs::exists(dir) && !fs::is_directory(dir)) throw InstallationError("不是目录: " + dir.string());
    for (const char* sub : {kOwnerSubdir, kDemoSubdir, kTemplateSubdir}) {
        fs::path file = dir / sub / kAccountFile;
        if (fs::exists(file)) throw InstallationError("该目录已有Durafin帐户数据文件: " + file.string());
    }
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
    db.attach_account(data_dir, true);
    db.command([&] {
        load_data_folder(db, shipped / kAccountFolder, Alias::Wsp);
        if (demo_book) load_data_folder(db, shipped / kDemoFolder, Alias::Wsp);
    });
    db.detach_account();
}

}  // namespace

fs::path shipped_data_dir() {
    const char* env = std::getenv("DURAFIN_DATA");
    if (env && *env) return fs::path(env);
    return fs::path(DURAFIN_SOURCE_DATA_DIR);
}

std::vector<CsvRecord> parse_csv(std::string_view text, const std::string& file) {
    std::vector<CsvRecord> out;
    size_t i = 0;
    const size_t n = text.size();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    int line = 1;
    auto line_end = [&](size_t k) { return text[k] == '\n' || (text[k] == '\r' && k + 1 < n && text[k + 1] == '\n'); };
    auto skip_line_end = [&] {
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
                    if (i >= n) throw DataFileError(at_line(file, opened) + "引号没有结束");
                    char c = text[i];
                    if (c == '"') {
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
                if (i < n && text[i] != ',' && !line_end(i))
                    throw DataFileError(at_line(file, line) + "引号结束后应是逗号或行尾");
            } else {
                while (i < n && text[i] != ',' && !line_end(i)) {
                    if (text[i] == '"') throw DataFileError(at_line(file, line) + "不带引号的值中有引号");
                    field += text[i++];
                }
            }
            rec.fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < n) skip_line_end();
            break;
        }
        out.push_back(std::move(rec));
    }
    return out;
}

int load_data_file(Database& db, const fs::path& csv_file) {
    const std::string file = csv_file.string();
    const TableDef* t = find_table_def(csv_file.stem().string());
    if (!t) throw DataFileError("数据文件" + file + "的名字不是表名");
    std::ifstream in(csv_file, std::ios::binary);
    if (!in) throw DataFileError("不能读取数据文件" + file);
    std::stringstream content;
    content << in.rdbuf();
    if (in.bad()) throw DataFileError("不能读取数据文件" + file);
    const std::string text = content.str();
    if (!is_valid_utf8(text)) throw DataFileError("数据文件" + file + "不是UTF-8文本");

    std::vector<CsvRecord> records = parse_csv(text, file);
    if (records.empty()) throw DataFileError("数据文件" + file + "没有标题行");
    const CsvRecord& header = records.front();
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
            if (f.type == FieldType::Text && r.text(f.name) != trim(rec.fields[c]))
                throw DataFileError(at_line(file, rec.line) + "字段" + t->file + "." + f.name + "的值太长(最多" +
                                    std::to_string(f.width) + "字节): \"" + trim(rec.fields[c]) + "\"");
        }
        try {
            db.insert(r);
        } catch (const std::exception& e) {
            throw DataFileError(at_line(file, rec.line) + e.what());
        }
        ++inserted;
    }
    return inserted;
}

int load_data_folder(Database& db, const fs::path& folder, Alias alias) {
    if (!fs::is_directory(folder)) return 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && to_lower_ascii(entry.path().extension().string()) == ".csv")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int rows = 0;
    for (const fs::path& f : files) {
        const TableDef* t = find_table_def(f.stem().string());
        if (!t) throw DataFileError("数据文件" + f.string() + "的名字不是表名");
        if (t->alias != alias)
            throw DataFileError("数据文件" + f.string() + "的表" + t->file + "不属于" +
                                (alias == Alias::Curr ? "安装目录" : "帐户目录"));
        rows += load_data_file(db, f);
    }
    return rows;
}

void create_installation(const fs::path& dir, bool demo) { create_installation(dir, demo, shipped_data_dir()); }

void create_installation(const fs::path& dir_in, bool demo, const fs::path& data_dir) {
    const fs::path dir = fs::absolute(dir_in).lexically_normal();
    refuse_existing(dir);
    if (!fs::is_directory(data_dir / kReferenceFolder))
        throw DataFileError("找不到Durafin数据文件目录: " + (data_dir / kReferenceFolder).string());

    Undo undo;
    std::unique_ptr<Database> db;
    try {
        undo.directory(dir);
        fs::create_directories(dir);
        undo.database(dir / kSharedFile);
        db = Database::open(dir, true);
        db->command([&] {
            load_data_folder(*db, data_dir / kReferenceFolder, Alias::Curr);
            for (const ReservedAccount& a : kReserved)
                add_account(*db, a, std::string(a.subdir) == (demo ? kDemoSubdir : kOwnerSubdir));
        });
        for (const ReservedAccount& a : kReserved) {
            undo.directory(dir / a.subdir);
            undo.database(dir / a.subdir / kAccountFile);
            make_account(*db, dir / a.subdir, data_dir, demo && std::string(a.subdir) == kDemoSubdir);
        }
        undo.directory(dir / kTemplateSubdir);
        undo.database(dir / kTemplateSubdir / kAccountFile);
        make_account(*db, dir / kTemplateSubdir, data_dir, false);
        db.reset();
    } catch (...) {
        db.reset();  // close the files before they are removed
        undo.run();
        throw;
    }
}

}  // namespace durafin::tables
