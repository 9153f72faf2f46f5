/*
 * Opens the account's report file in an external editor, after a note on how to copy its text
 * back. The editor comes from DURAFIN_EDITOR, or else the desktop opener. The program is checked
 * before it starts, and it runs detached in the report folder.
 */
#include "app/widgets/report_editor.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>

#include "app/gui_prompter.h"

namespace durafin::app {

namespace {

constexpr const char* kReportNote =
    "本操作将调用写字板编辑报告文件，编好后需用选择报告内容，用剪贴放如入剪贴板，退出后用粘贴放入本窗口。";
constexpr const char* kEditorFailed = "调用写字班板有错，请调用其他编辑软件。";

QStringList editor_command() {
    // The variable is split like a command line, without a shell. If it is unset, blank or only
    // spaces, the list is empty and xdg-open is used.
    QStringList words = QProcess::splitCommand(qEnvironmentVariable("DURAFIN_EDITOR"));
    if (words.isEmpty()) words << "xdg-open";
    return words;
}

bool program_exists(const QString& program) {
    // A name with a slash is taken as a path and must be an executable file; a bare name is
    // searched for on PATH.
    if (program.contains('/')) return QFileInfo(program).isFile() && QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

}  // namespace

void edit_report_file(Prompter& prompter, const std::filesystem::path& data_dir) {
    namespace fs = std::filesystem;
    prompter.inform(kReportNote);
    run_command(prompter, [&] {
        fs::path dir = data_dir / "report";
        fs::create_directories(dir);
        fs::path file = dir / "report.txt";
        // An empty file is created only when none exists, so the editor always opens an existing
        // file and earlier text is kept.
        if (!fs::exists(file)) std::ofstream{file};
        QStringList words = editor_command();
        // Never empty here, because editor_command falls back to xdg-open.
        QString program = words.takeFirst();
        if (!program_exists(program)) {
            prompter.inform("找不到编辑程序" + program.toStdString() + ", 请设置DURAFIN_EDITOR后再做此操作。");
            return;
        }
        words << QString::fromStdString(file.string());
        if (!QProcess::startDetached(program, words, QString::fromStdString(dir.string())))
            prompter.inform(kEditorFailed);
    });
}

}  // namespace durafin::app
