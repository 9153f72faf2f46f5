// Pictures of the windows of transfers, corporate actions, the account's settings, the file
// copy and the broker import, taken on a logged-in account's main window.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <fstream>
#include <stdexcept>

#include "app/broker/import_window.h"
#include "app/ledger/corporate_action_window.h"
#include "app/reference/margin_window.h"
#include "app/report/year_report_window.h"
#include "app/screens.h"
#include "app/shell/account_window.h"
#include "app/shell/copy_window.h"
#include "app/shell/main_window.h"
#include "app/shell/password_window.h"

namespace durafin::app {

namespace fs = std::filesystem;

namespace {

// Shows the window and processes pending events so it is laid out and painted before grab renders
// it; the PNG goes to out_dir/name, and a failed save throws a runtime_error naming the file, so
// no path is returned for a picture that was not written.
fs::path picture(QWidget& window, const fs::path& out_dir, const char* name) {
    window.show();
    QCoreApplication::processEvents();
    const fs::path file = out_dir / name;
    if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A trade record of the demo's zszq account, as a client exports it, for the import window.
constexpr const char* kSampleRecord =
    "成交日期,业务名称,证券代码,证券名称,成交价格,成交数量,成交金额,佣金,印花税,过户费,发生金额,资金余额,股份余额,"
    "合同编号,成交编号,股东代码\r\n"
    "20261211,银行转证券,,,,,,,,,50000.00,213982.00,,,,\r\n"
    "20261211,证券买入,601318,中国平安,52.800,2000,105600.00,15.84,0.00,1.06,-105616.90,108365.10,2000,26121109311,"
    "9001,A205517768\r\n"
    "20261212,证券买入,600887,伊利股份,27.350,1000,27350.00,5.00,0.00,0.27,-27355.27,81009.83,1000,,9002,"
    "A205517768\r\n"
    "20261212,证券卖出,000333,美的集团,75.100,500,37550.00,11.27,18.78,0.38,37519.57,118529.40,1000,,9003,"
    "0167723019\r\n"
    "20261212,利息归本,,,,,,,,,3.21,118532.61,,,,\r\n";

// The import window on the sample record: its rows and preview, then its reconciliation.
void write_import_screens(shell::Session& s, const fs::path& out_dir, std::vector<fs::path>& written) {
    // The sample is written into the installation directory each run, replacing any earlier copy;
    // binary mode keeps its CRLF line ends unchanged on every platform.
    const fs::path record = s.installation_dir() / "sample_record.csv";
    std::ofstream(record, std::ios::binary) << kSampleRecord;
    TForm_import window(s);
    // The window is a stack object, so it must not delete itself if something closes it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.findChild<QComboBox*>("qsdm")->setCurrentText("zszq");
    window.findChild<QComboBox*>("zjzh")->setCurrentText("32150088");
    window.file_box()->setText(QString::fromStdString(record.string()));
    // read_file runs before preview, so the first picture shows the rows loaded from the sample
    // file; the broker and fund account are chosen by their text first.
    window.read_file();
    window.preview();
    written.push_back(picture(window, out_dir, "broker_import.png"));
    // Switches to the second page before reconciling, so the second picture shows the
    // reconciliation rather than the preview.
    window.pages()->setCurrentIndex(1);
    window.reconcile();
    written.push_back(picture(window, out_dir, "broker_reconcile.png"));
    window.hide();
}

}  // namespace

// Each window is pictured in turn on the main window's session; the ones created here are stack
// objects whose self-deletion on close is turned off, and those still shown are destroyed when
// this returns.
void write_account_screens(TForm7& main, const fs::path& out_dir, std::vector<fs::path>& written) {
    shell::Session& s = main.session();
    main.show_transfer();
    written.push_back(picture(*main.transfer_window(), out_dir, "transfer.png"));
    main.transfer_window()->close();

    TForm_sp actions(s);
    actions.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(actions, out_dir, "corporate_actions.png"));

    // The close_main callback is null here, so nothing on this window can close the main window
    // while the pictures are taken.
    TForm_zh accounts(s.installation_dir(), s.prompter(), s.account_name(), nullptr);
    accounts.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(accounts, out_dir, "accounts_add.png"));
    // Index 1 is the delete page of the tab widget named "pages".
    accounts.findChild<QTabWidget*>("pages")->setCurrentIndex(1);
    written.push_back(picture(accounts, out_dir, "accounts_delete.png"));
    // Hidden rather than closed: closing would run closeEvent, which shows the closing message and
    // closes the login window.
    accounts.hide();

    TForm_kl password(s);
    password.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(password, out_dir, "password.png"));

    // The subdirectory is the last path component of the session's data folder.
    TForm_copy copy({s.installation_dir(), s.account_name(), s.data_dir().filename().string(), {}, false, true},
                    s.prompter());
    copy.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(copy, out_dir, "copy.png"));
    // Hidden rather than closed: closing would run closeEvent, which rereads the account list and
    // brings the login window to the front.
    copy.hide();

    // The order-program window belongs to the main window and is only hidden, not deleted.
    written.push_back(picture(*main.order_program_window(), out_dir, "order_program.png"));
    main.order_program_window()->hide();

    TForm_bzj margin(s, "qh");
    margin.setAttribute(Qt::WA_DeleteOnClose, false);
    written.push_back(picture(margin, out_dir, "margin.png"));

    write_import_screens(s, out_dir, written);

    // The report is made before the picture, so the window shows its contents rather than an empty
    // view.
    TForm_year_report year(s);
    year.setAttribute(Qt::WA_DeleteOnClose, false);
    year.make_report();
    written.push_back(picture(year, out_dir, "year_report.png"));
    year.hide();
}

}  // namespace durafin::app
