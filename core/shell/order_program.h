// The link to a broker's order program: the known programs in wt_path (the chosen one
// flagged `Now`), the link file path.txt written into the program's folder when the
// settings close, and the start of the chosen program with no arguments in its own folder.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::shell {

inline constexpr const char* kOrderProgramCaption = "委托程序设置窗口";
inline constexpr const char* kPathNotSet = "路径没设好!";
inline constexpr const char* kOrderProgramMissing = "设置的委托程序不存在, 供联网核对的路径和程序文件不能产生！";
inline constexpr const char* kProgramNotFound = "找不到执行程序, 改设置再运行！";
inline constexpr const char* kStartFailed = "有问题，请检查。";
inline constexpr const char* kLinkFile = "path.txt";

struct OrderProgram {
    std::int64_t row_id = 0;
    std::string path, name, wtrj;
    bool now = false;
};

class OrderPrograms {
public:
    OrderPrograms(tables::Database& db, Prompter& prompter) : db_(db), prompter_(prompter) {}

    std::vector<OrderProgram> rows();
    // The row flagged `Now` (the first when none is).
    std::optional<OrderProgram> chosen();
    // Moves the flag to this row; the flag moves only by a choice.
    void choose(std::int64_t row_id);
    // Appends an empty row and chooses it; gives its id.
    std::int64_t add();
    // Writes the row's edit boxes.
    void save(const OrderProgram& p);
    // A chosen program file: `Path` becomes its folder with a trailing "/", `Name` its name.
    void set_file(std::int64_t row_id, const std::filesystem::path& file);

    // Closing the settings: the chosen row's path.txt, or the message why it cannot be
    // written. Gives true when the link file was written.
    bool close(const std::filesystem::path& installation_dir, const std::filesystem::path& data_dir);

    // "软件链接": the program file of the chosen row, when it exists; otherwise shows the
    // not-found message and gives nothing (the caller then shows the settings).
    std::optional<std::filesystem::path> program_to_start();

private:
    void write(const OrderProgram& p);

    tables::Database& db_;
    Prompter& prompter_;
};

// Writes the link file: the installation and data directories as lines 1 and 2 (GBK, CRLF);
// a new file gets "00:00:00" as line 3, an existing one keeps its lines from 3 on byte for byte.
void write_link_file(const std::filesystem::path& file, const std::filesystem::path& installation_dir,
                     const std::filesystem::path& data_dir);

// Starts a program with no arguments in `working_dir` without a shell and without waiting;
// gives its process id, or -1 when it could not be started.
pid_t start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir);

}  // namespace durafin::shell
