// Backup and restore of an installation's data to a folder of the user's choice, which
// stands for the floppy folder "A:\durafin": DIR/durafin.db holds the shared tables (the
// owner's account only), DIR/<subdir>/ the account's database and the other plain files of
// its data folder. Databases are copied with SQLite's online backup, never file by file,
// and every copy is checked before it counts. No session may be open while they run.
#pragma once

#include <filesystem>
#include <string>

#include "core/common/prompter.h"

namespace durafin::shell {

inline constexpr const char* kCopyCaption = "Form_copy 文件拷贝";
// Asked before the copy window opens: copying needs the account's windows closed.
inline constexpr const char* kCopyClosesWindows = "拷贝文件要先关闭主窗口和它打开的所有窗口，继续吗？";
inline constexpr const char* kNoSharedCopy = "A盘上共用文件子目录不存在，退出操作!";
inline constexpr const char* kNoAccountCopy = "A盘上管理帐户文件子目录不存在，退出操作!";
inline constexpr const char* kDamagedCopy = "备份文件已损坏，没有恢复：";
inline constexpr const char* kCopyDone = "复制结束。";
inline constexpr const char* kSharedForOwnerOnly = "(进我的帐户方可拷贝)";
inline constexpr const char* kBackupIsInstallation = "备份目录不能是安装目录本身，也不能包含安装目录。";
inline constexpr const char* kBackupNotFolder = "备份目录已是一个文件而不是目录，没有拷贝：";
inline constexpr const char* kForeignCopy = "不是Durafin的备份文件，没有恢复：";
inline constexpr const char* kNewerCopy = "备份文件由更新版本的Durafin建立，请升级程序后再恢复：";
inline constexpr const char* kLiveInUse = "数据文件正被其他程序使用，没有恢复：";
std::string restore_question(const std::string& account);

struct CopyRequest {
    std::filesystem::path installation_dir;
    std::string account;           // the logged-in account's name
    std::string subdir;            // and its data subdirectory
    std::filesystem::path folder;  // DIR
    bool shared = false;           // "拷贝公用文件"
    bool account_files = true;     // "拷贝本管理帐户文件"
};

// Copies the chosen sets into a new folder beside the backup folder (each database by the
// online backup, checked by "PRAGMA integrity_check"), with what the previous set holds
// besides, and then puts it in the folder's place in one step: the folder always holds one
// whole set, the previous one until the new one is complete.
void back_up(const CopyRequest& r, Prompter& prompter);

// After its question, checks every copy (a regular file, intact, not of a newer Durafin),
// stages the copies inside the installation and migrates them to this version, checks they
// hold exactly the live tables and columns, and then replaces the rows of the live tables
// in one transaction over both files; then the account's other files, staged with them,
// each by a rename.
void restore(const CopyRequest& r, Prompter& prompter);

}  // namespace durafin::shell
