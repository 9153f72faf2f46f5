// The text editor the windows open on the account's report file report/report.txt: the
// command in DURAFIN_EDITOR (a program and its leading arguments, run without a shell), else
// the desktop's opener for text files. It runs on its own and is not waited for.
#pragma once

#include <filesystem>

#include "core/common/prompter.h"

namespace durafin::app {

// Shows what to do with the editor, makes the file (and its folder) when missing and starts
// the editor; a missing program or a failed start shows its message.
void edit_report_file(Prompter& prompter, const std::filesystem::path& data_dir);

}  // namespace durafin::app
