/*
 * Keeps the broker order programs in the wt_path table with one row flagged Now as the chosen one,
 * writes the link file beside the chosen program and starts a program as a child process. Edits
 * run inside db_.command, and add inserts and then chooses within the same command. chosen reads
 * the rows afresh on each call, so close and program_to_start always see the stored choice.
 * start_program spawns without a shell and passes the environment with the password variables
 * removed.
 */
#include "core/shell/order_program.h"

#include <spawn.h>

#include <fstream>
#include <iterator>

#include "core/common/text.h"
#include "core/shell/accounts.h"

// The POSIX process environment, read by environment_without_secrets; standard headers need not
// declare it.
extern char** environ;

namespace durafin::shell {

namespace fs = std::filesystem;

namespace {

const tables::TableDef& def() { return tables::table_def("wt_path"); }

OrderProgram from_record(const tables::Record& r) {
    return {r.row_id(), r.text("Path"), r.text("Name"), r.text("Wtrj"), r.boolean("Now")};
}

// This program's environment without the variables that may hold passwords.
std::vector<char*> environment_without_secrets() {
    std::vector<char*> out;
    // Matching the name plus '=' drops "NAME=value" but keeps a variable whose name only begins
    // with the same text.
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool secret = false;
        for (const char* name : {kPasswordVariable, kNewPasswordVariable, kAccountPasswordVariable})
            secret = secret || entry.starts_with(std::string(name) + "=");
        if (!secret) out.push_back(*e);
    }
    // posix_spawn needs a null-terminated array; the pointers refer to environ's own strings and
    // are used at once.
    out.push_back(nullptr);
    return out;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Read whole and in binary, so CR bytes survive and the lines from 3 on can be kept byte for
    // byte.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<OrderProgram> OrderPrograms::rows() {
    std::vector<OrderProgram> out;
    for (const tables::Record& r : db_.select(def())) out.push_back(from_record(r));
    return out;
}

std::optional<OrderProgram> OrderPrograms::chosen() {
    std::vector<OrderProgram> all = rows();
    if (all.empty()) return std::nullopt;
    for (const OrderProgram& p : all)
        if (p.now) return p;
    return all.front();
}

void OrderPrograms::choose(std::int64_t row_id) {
    db_.command([&] {
        for (tables::Record r : db_.select(def())) {
            const bool now = r.row_id() == row_id;
            // Rows already in the right state are skipped, so only the rows whose flag changes are
            // written.
            if (r.boolean("Now") == now) continue;
            r.set_boolean("Now", now);
            db_.update(r);
        }
    });
}

std::int64_t OrderPrograms::add() {
    std::int64_t id = 0;
    db_.command([&] {
        tables::Record r(def());
        id = db_.insert(r);
        // choose clears the flag on every other row, so the new empty row becomes the only chosen
        // one.
        choose(id);
    });
    return id;
}

void OrderPrograms::save(const OrderProgram& p) {
    db_.command([&] {
        std::optional<tables::Record> r = db_.read(def(), p.row_id);
        // A row id that no longer exists throws rather than inserting a new row.
        if (!r) throw std::invalid_argument("委托程序设置没有第" + std::to_string(p.row_id) + "行");
        // The Now flag is left alone here: only choose moves it.
        r->set_text("Path", p.path), r->set_text("Name", p.name), r->set_text("Wtrj", p.wtrj);
        db_.update(*r);
    });
}

void OrderPrograms::set_file(std::int64_t row_id, const fs::path& file) {
    for (OrderProgram p : rows())
        if (p.row_id == row_id) {
            std::string folder = file.parent_path().string();
            // For "/opt/wt/prog" Path becomes "/opt/wt/" and Name "prog".
            if (folder.empty() || folder.back() != '/') folder += '/';
            p.path = folder, p.name = file.filename().string();
            save(p);
            return;
        }
    throw std::invalid_argument("委托程序设置没有第" + std::to_string(row_id) + "行");
}

bool OrderPrograms::close(const fs::path& installation_dir, const fs::path& data_dir) {
    std::optional<OrderProgram> p = chosen();
    // trim makes a path or name of only blanks count as unset.
    if (!p || trim(p->path).empty() || trim(p->name).empty()) {
        prompter_.inform(kPathNotSet);
        return false;
    }
    if (!fs::is_regular_file(fs::path(p->path) / p->name)) {
        prompter_.inform(kOrderProgramMissing);
        return false;
    }
    // The link file goes into the program's own folder, next to the program.
    write_link_file(fs::path(p->path) / kLinkFile, installation_dir, data_dir);
    return true;
}

std::optional<fs::path> OrderPrograms::program_to_start() {
    std::optional<OrderProgram> p = chosen();
    // The file is checked again at each start, since it may have moved after the settings closed.
    if (p && !trim(p->name).empty() && fs::is_regular_file(fs::path(p->path) / p->name))
        return fs::path(p->path) / p->name;
    prompter_.inform(kProgramNotFound);
    return std::nullopt;
}

void write_link_file(const fs::path& file, const fs::path& installation_dir, const fs::path& data_dir) {
    std::string rest = "00:00:00\r\n";
    if (fs::exists(file)) {
        const std::string old = read_bytes(file);
        size_t end = old.find('\n');
        if (end != std::string::npos) end = old.find('\n', end + 1);
        rest = end == std::string::npos ? "" : old.substr(end + 1);
    }
    const std::string text =
        utf8_to_gbk(installation_dir.string()) + "\r\n" + utf8_to_gbk(data_dir.string()) + "\r\n" + rest;
    // Written to a temporary file in the same folder and then renamed, so readers see either the
    // old file or the new one whole.
    const fs::path tmp = file.parent_path() / (file.filename().string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // It names where the book is: only its owner may read it.
        fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write);
        out << text;
        // A failed write throws before the rename, leaving the previous link file in place.
        if (!out.flush()) throw std::runtime_error("无法写入链接文件" + file.string());
    }
    fs::rename(tmp, file);
}

pid_t start_program(const fs::path& program, const fs::path& working_dir) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    pid_t pid = -1;
    const std::string prog = program.string(), dir = working_dir.string();
    // If the working directory cannot be set nothing is spawned and -1 is given; posix_spawn does
    // not search PATH, so the program path is used as given.
    if (posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0) {
        char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
        std::vector<char*> env = environment_without_secrets();
        if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, env.data()) != 0) pid = -1;
    }
    // The file actions are destroyed on every path after a successful init.
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace durafin::shell
