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
inline constexpr const char* kNoSharedCopy = "A盘上共用文件子目录不存在，退出操作!";
inline constexpr const char* kNoAccountCopy = "A盘上管理帐户文件子目录不存在，退出操作!";
inline constexpr const char* kDamagedCopy = "备份文件已损坏，没有恢复：";
inline constexpr const char* kCopyDone = "复制结束，自动退出系统。";
inline constexpr const char* kSharedForOwnerOnly = "(进我的帐户方可拷贝)";
inline constexpr const char* kBackupIsInstallation = "备份目录不能是安装目录本身。";
std::string restore_question(const std::string& account);

struct CopyRequest {
    std::filesystem::path installation_dir;
    std::string account;  // the logged-in account's name
    std::string subdir;   // and its data subdirectory
    std::filesystem::path folder;  // DIR
    bool shared = false;   // "拷贝公用文件"
    bool account_files = true;  // "拷贝本管理帐户文件"
};

// Copies the chosen sets into the folder: each database into a temporary file beside its
// target, checked ("PRAGMA integrity_check" gives "ok"), then renamed over the old copy.
void back_up(const CopyRequest& r, Prompter& prompter);

// After its question, checks every copy (intact, not of a newer Durafin, the expected
// tables) and only then replaces each live database by the online backup, which leaves it
// as it was until its step completes; then the account's other files.
void restore(const CopyRequest& r, Prompter& prompter);

}  // namespace durafin::shell
