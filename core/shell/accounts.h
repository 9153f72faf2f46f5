// The managed accounts of an installation: adding one with its own data directory made
// from the template, deleting one with its files, and changing the logged-in account's
// password. Only the owner's account may add and delete accounts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/prompter.h"
#include "core/tables/database.h"
#include "core/tables/rows.h"

namespace durafin::shell {

inline constexpr const char* kOwnerOnly = "只有进入'我的帐户'才有权限添加和删除管理帐户.";
inline constexpr const char* kEmptyAccountName = "帐户名没填好，请修改后再添加";
inline constexpr const char* kAccountNameTooLong = "帐户名太长，请修改后再添加";
inline constexpr const char* kAccountNameTaken = "此帐户名已经登记，请修改后再添加";
inline constexpr const char* kUnfitSubdir = "子目录名不合适，请修改后再添加";
inline constexpr const char* kSubdirTaken = "此子目录已经登记，请修改后再添加";
inline constexpr const char* kAccountAdded = "建立帐户成功.";
inline constexpr const char* kReservedAccount = "'示范帐户'和'我的帐户'不能删除!";
inline constexpr const char* kAccountNotFound = "帐户名没找到，退出重来!";
inline constexpr const char* kNotTheAccountsPassword = "口令不对(需要该帐户管理人的口令)；退出重来!";
inline constexpr const char* kAccountDeleted = "已经删除。";
inline constexpr const char* kSubdirHoldsFiles =
    "子目录里已有文件(可能是没完成的添加或删除留下的)，请移走或换一个子目录: ";
inline constexpr const char* kConfirmDeletePrefix = "删除帐户";
inline constexpr const char* kConfirmDeleteSuffix = "及其全部数据文件，不能恢复。确定删除吗？";
inline constexpr const char* kAccountWindowClosing = "退出程序，要运行请重新登录。";
inline constexpr const char* kOldPasswordWrong = "旧口令不对，请重新输入！";
inline constexpr const char* kNewPasswordsDiffer = "新口令不一致，请重新输入！";
inline constexpr const char* kPasswordChanged = "口令已改，重新登录!";
inline constexpr const char* kPasswordUnchanged = "口令未改!";
inline constexpr const char* kAddAccountNote =
    "注意不要和已有的帐户名和子目录重复(进入删除页面点下拉框可见已有帐户和子目录)；口令栏不填为无口令.";
inline constexpr const char* kDeleteAccountWarning =
    "删除后将不能恢复，如要恢复，请先选主菜单上的文件拷贝项，将数据文件拷贝到软盘上,以后添加帐户后再拷贝回来。";
inline constexpr const char* kPasswordPrompt = "请输入使用者口令(新口令两次一致有效)：";

// The environment variables that may hold passwords: the login's, a new password, and the
// password of an account being deleted. Programs started from Durafin never inherit them.
inline constexpr const char* kPasswordVariable = "DURAFIN_PASSWORD";
inline constexpr const char* kNewPasswordVariable = "DURAFIN_NEW_PASSWORD";
inline constexpr const char* kAccountPasswordVariable = "DURAFIN_ACCOUNT_PASSWORD";

// Why `subdir` cannot be a new account's data subdirectory ("" when it can): 1 to 8 of the
// letters, digits, "_" and "-", and none of the reserved names (in any letter case).
std::string new_subdir_problem(std::string_view subdir);

class Accounts {
public:
    // The account list of the installation, managed from the account `current`.
    Accounts(tables::Database& db, std::filesystem::path installation_dir, Prompter& prompter, std::string current);

    // "确认": the new account's folder with a copy of the template's files, and its row with
    // the hashed password, in one transaction. A refusal or a file failure leaves the list
    // and the folders as they were; an existing folder holding files is refused.
    void add(const std::string& name, const std::string& subdir, const std::string& password);

    // "删除帐户": asks first (No by default); the account's row goes, then its tables and
    // its folder. False when the user said No.
    bool remove(const std::string& name, const std::string& password);

    // "确认新口令" for the logged-in account. True when the password changed, which ends
    // the session.
    bool change_password(const std::string& old_password, const std::string& new_password, const std::string& again);

private:
    void require_owner();
    void refuse_taken(const std::string& name, const std::string& subdir);
    void build_account_folder(const std::filesystem::path& building);
    void claim_folder(const std::filesystem::path& building, const std::filesystem::path& folder);
    tables::AccountRow account_named(const std::string& name);

    tables::Database& db_;
    std::filesystem::path dir_;
    Prompter& prompter_;
    std::string current_;
};

}  // namespace durafin::shell
