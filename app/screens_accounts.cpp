// Pictures of the windows of transfers, corporate actions, the account's settings and the
// file copy, taken on a logged-in account's main window.
#include <QCoreApplication>
#include <QTabWidget>

#include <stdexcept>

#include "app/ledger/corporate_action_window.h"
#include "app/reference/margin_window.h"
#include "app/screens.h"
#include "app/shell/account_window.h"
#include "app/shell/copy_window.h"
#include "app/shell/main_window.h"
#include "app/shell/password_window.h"

namespace durafin::app {

namespace fs = std::filesystem;

namespace {

fs::path picture(QWidget& window, const fs::path& out_dir, const char* name) {
    window.show();
    QCoreApplication::processEvents();
    const fs::path file = out_dir / name;
    if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace

void write_account_screens(TForm7& main, const fs::path& out_dir, std::vector<fs::path>& written) {
    shell::Session& s = main.session();
    main.show_transfer();
    written.push_back(picture(*main.transfer_window(), out_dir, "transfer.png"));
    main.transfer_window()->close();

    TForm_sp actions(s);
    actions.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(actions, out_dir, "corporate_actions.png"));

    TForm_zh accounts(s.installation_dir(), s.prompter(), s.account_name(), nullptr);
    accounts.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(accounts, out_dir, "accounts_add.png"));
    accounts.findChild<QTabWidget*>("pages")->setCurrentIndex(1);
    written.push_back(picture(accounts, out_dir, "accounts_delete.png"));
    accounts.hide();

    TForm_kl password(s);
    password.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(password, out_dir, "password.png"));

    TForm_copy copy({s.installation_dir(), s.account_name(), s.data_dir().filename().string(), {}, false, true},
                    s.prompter());
    copy.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(copy, out_dir, "copy.png"));
    copy.hide();

    written.push_back(picture(*main.order_program_window(), out_dir, "order_program.png"));
    main.order_program_window()->hide();

    TForm_bzj margin(s, "qh");
    margin.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(margin, out_dir, "margin.png"));
}

}  // namespace durafin::app
