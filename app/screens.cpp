#include "app/screens.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <iostream>
#include <stdexcept>
#include <utility>

#include "app/analysis/optimise_window.h"
#include "app/analysis/statistics_window.h"
#include "app/fund/commission_page.h"
#include "app/fund/commission_stats_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/in_out_window.h"
#include "app/fund/investment_type_page.h"
#include "app/fund/management_window.h"
#include "app/fund/reward_window.h"
#include "app/ledger/holdings_editor.h"
#include "app/ledger/order_window.h"
#include "app/marketdata/exchange_quote_window.h"
#include "app/marketdata/quote_path_chooser.h"
#include "app/marketdata/quote_source_window.h"
#include "app/marketdata/quote_update_window.h"
#include "app/reference/new_fund_account_window.h"
#include "app/reference/stock_code_window.h"
#include "app/shell/help_window.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "core/common/clock.h"
#include "core/ledger/holdings_report.h"
#include "render/line_printer.h"

namespace durafin::app {

namespace fs = std::filesystem;

namespace {

// Nobody answers while the pictures are taken: messages go to stderr, questions get "no"
// but the question before a printing ("...打印..."), so that every report is printed.
class ReportingPrompter : public Prompter {
public:
    void inform(const std::string& text) override { std::cerr << "message: " << text << "\n"; }
    bool ask(const std::string& text) override {
        const bool yes = text.find("打印") != std::string::npos;
        std::cerr << "question: " << text << (yes ? " -> yes\n" : " -> no\n");
        return yes;
    }
};

fs::path save(QWidget& window, const fs::path& out_dir, const char* name) {
    window.show();
    QCoreApplication::processEvents();
    fs::path file = out_dir / name;
    if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// Lets a window manager place, size and stack the windows just shown.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window maximised, once the window manager has given it the screen.
fs::path save_maximised(QWidget& window, const fs::path& out_dir, const char* name) {
    window.showMaximized();
    settle();
    return save(window, out_dir, name);
}

// The whole screen, once the window manager has placed and stacked the windows just shown.
// Offscreen the screen holds no windows; under a real X server this shows how they overlap.
fs::path save_screen(const fs::path& out_dir, const char* name) {
    settle();
    fs::path file = out_dir / name;
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A report's lines printed to OUT_DIR/name as PDF, as the windows print them.
fs::path print_pdf(const std::vector<std::string>& lines, const fs::path& out_dir, const std::string& name) {
    fs::path file = out_dir / name;
    render::write_pdf(file, lines);
    return file;
}

// The holdings report printed to a PDF file, as the editor prints it.
fs::path report_pdf(TForm7& main, const fs::path& file) {
    shell::Session& s = main.session();
    render::write_pdf(file, ledger::holdings_report(s.db(), ledger::EditorView::Holdings, s.clock()));
    return file;
}

// The type and commission pages in a plain host of two tabs, the statistics window after
// all commission was taken, and the reward window of the first settled withdrawal.
void write_fund_money_screens(TForm7& main, const fs::path& out_dir, std::vector<fs::path>& written) {
    QTabWidget host;
    auto* types = new TypePage(main.session());
    auto* commission = new CommissionPage(main.session());
    host.addTab(types, kTypePageCaption);
    host.addTab(commission, kCommissionPageCaption);
    host.resize(1000, 620);
    types->open_page();
    written.push_back(save(host, out_dir, "fund_types.png"));
    host.setCurrentWidget(commission);
    commission->search();
    written.push_back(save(host, out_dir, "fund_commission.png"));
    commission->book_all();
    TForm_tb* stats = commission->stats_window();
    stats->show_settled();
    written.push_back(save(*stats, out_dir, "fund_commission_stats.png"));
    stats->close();
    host.close();
    shell::Session& s = main.session();
    for (const tables::Fund2Row& r : s.fund().rows())
        if (r.czxh > 0 && r.input < 0 && r.pycode == "ls") {
            TForm_reward reward(fund::Commission(s.db(), s.prompter(), s.clock()).reward(r.row_id));
            written.push_back(save(reward, out_dir, "fund_reward.png"));
            break;
        }
    TForm_in_out in_out(s, "zs", 0);
    written.push_back(save(in_out, out_dir, "fund_in_out.png"));
    TForm_fundreport management(s);
    management.show();
    management.find_investor("zs");
    for (int page = 0; page < management.pages()->count(); ++page) {
        management.pages()->setCurrentIndex(page);
        const std::string name = "fund_management_" + std::to_string(page + 1) + ".png";
        written.push_back(save(management, out_dir, name.c_str()));
    }
    // The management reports, each printed to its own PDF file.
    std::string report_name;
    management.print_report = [&](const std::vector<std::string>& lines, const std::string&) {
        written.push_back(print_pdf(lines, out_dir, report_name));
    };
    const std::pair<const char*, void (TForm_fundreport::*)()> reports[] = {
        {"management_statement.pdf", &TForm_fundreport::print_statement},
        {"management_summary.pdf", &TForm_fundreport::print_summary},
        {"management_account.pdf", &TForm_fundreport::print_account},
        {"management_addresses.pdf", &TForm_fundreport::print_addresses}};
    for (const auto& [name, print] : reports) {
        report_name = name;
        (management.*print)();
    }
    management.close();
}

// Logs into `account` with `password` on the login window; throws when that fails.
TForm7& log_in(TForm1& login, const std::string& account, const std::string& password) {
    login.findChild<QComboBox*>("account")->setCurrentText(QString::fromStdString(account));
    login.findChild<QLineEdit*>("password")->setText(QString::fromStdString(password));
    login.log_in();
    TForm7* main = login.main_window();
    if (!main) throw std::runtime_error("cannot log into " + account);
    return *main;
}

}  // namespace

std::vector<fs::path> write_book_screens(const fs::path& installation_dir, const fs::path& out_dir,
                                         const std::string& account) {
    fs::create_directories(out_dir);
    ReportingPrompter prompter;
    FixedClock clock(DateTime{Date(2026, 12, 13), 10, 0, 0});
    std::vector<fs::path> written;
    TForm1 login(installation_dir, prompter, clock);
    TForm7& main = log_in(login, account, "");
    written.push_back(save(main, out_dir, "main.png"));
    TForm2* editor = main.holdings_editor();
    editor->open_at({});
    written.push_back(save_maximised(*editor, out_dir, "holdings_editor.png"));
    editor->set_view(ledger::EditorView::Closed);
    written.push_back(save(*editor, out_dir, "holdings_editor_closed.png"));
    editor->close();
    main.show_statistics();
    auto* statistics = main.findChild<TForm_tj*>();
    written.push_back(save(*statistics, out_dir, "statistics.png"));  // shown once: its remembered place is restored
    written.push_back(save_maximised(*statistics, out_dir, "statistics_maximised.png"));
    statistics->close();
    main.quit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return written;
}

std::vector<fs::path> write_screens(const fs::path& installation_dir, const fs::path& out_dir,
                                    const std::string& account, const std::string& password) {
    fs::create_directories(out_dir);
    ReportingPrompter prompter;
    // The demo book's day, so that the ledger's market row and the chart are those of the book.
    FixedClock clock(DateTime{Date(2026, 12, 12), 10, 0, 0});
    std::vector<fs::path> written;

    TForm1 login(installation_dir, prompter, clock);
    auto* password_box = login.findChild<QLineEdit*>("password");
    login.findChild<QComboBox*>("account")->setCurrentText(QString::fromStdString(account));
    password_box->setText("123456");  // shows the mask
    written.push_back(save(login, out_dir, "login.png"));

    login.show_help();
    auto* help = login.findChild<HelpWindow*>();
    if (!help) throw std::runtime_error("cannot open the help window");
    written.push_back(save(*help, out_dir, "help.png"));
    help->close();

    password_box->setText(QString::fromStdString(password));
    login.log_in();
    TForm7* main = login.main_window();
    if (!main) throw std::runtime_error("cannot log into " + account);
    written.push_back(save(*main, out_dir, "main.png"));
    written.push_back(save_screen(out_dir, "screen_main.png"));
    using shell::DisplayChoice;
    const std::pair<DisplayChoice, const char*> choices[] = {{DisplayChoice::ByCode, "main_by_code.png"},
                                                             {DisplayChoice::ByAccount, "main_by_account.png"},
                                                             {DisplayChoice::Pending, "main_pending.png"}};
    for (const auto& [choice, file] : choices) {
        main->set_display_choice(choice);
        written.push_back(save(*main, out_dir, file));
    }

    TForm_gpdm* stocks = main->stock_code_window();
    written.push_back(save(*stocks, out_dir, "stock_codes.png"));
    stocks->close();

    TForm2* editor = main->holdings_editor();
    editor->open_at({});
    written.push_back(save(*editor, out_dir, "holdings_editor.png"));
    editor->set_view(ledger::EditorView::Closed);
    written.push_back(save(*editor, out_dir, "holdings_editor_closed.png"));
    editor->set_view(ledger::EditorView::Holdings);
    {
        QPrinter printer;
        QPrintDialog dialog(&printer, editor);
        written.push_back(save(dialog, out_dir, "print_dialog.png"));
    }
    written.push_back(report_pdf(*main, out_dir / "holdings_report.pdf"));
    editor->new_fund_account();
    auto* new_account = editor->findChild<TForm_xjzh*>();
    if (!new_account) throw std::runtime_error("cannot open the new fund account window");
    written.push_back(save(*new_account, out_dir, "new_fund_account.png"));
    new_account->close();
    editor->close();

    // The order window on the first holding listed by code, then on the pending order.
    TForm_chuli* order = main->order_window();
    main->set_display_choice(DisplayChoice::ByCode);
    main->process_order();
    written.push_back(save(*order, out_dir, "order_new.png"));
    order->findChild<QPushButton*>("query")->click();  // the stock code window opens above it
    written.push_back(save_screen(out_dir, "screen_order_and_stock_codes.png"));
    main->stock_code_window()->close();
    order->close();
    main->set_display_choice(DisplayChoice::Pending);
    main->process_order();
    written.push_back(save(*order, out_dir, "order_confirm.png"));
    order->close();

    // The settings window, each of its five pages.
    TForm_set* settings = main->settings_window();
    QTableView* types = settings->grid("lx");
    for (int page = 0; page < 5; ++page) {
        settings->show_page(static_cast<TForm_set::Page>(page));
        // The cursor on the A-share type shows its dividend tax option.
        for (int row = 0; page == TForm_set::kTypes && row < types->model()->rowCount(); ++row)
            if (types->model()->index(row, 0).data().toString() == "a")
                types->setCurrentIndex(types->model()->index(row, 0));
        written.push_back(save(*settings, out_dir, ("settings_" + std::to_string(page + 1) + ".png").c_str()));
    }
    settings->close();
    main->show_exchange_quotes();
    if (auto* exchange = main->findChild<ExchangeQuoteWindow*>()) {
        written.push_back(save(*exchange, out_dir, "exchange_quotes.png"));
        exchange->close();
    }
    main->show_quote_update();
    if (auto* quotes = main->findChild<QuoteUpdateWindow*>()) {
        written.push_back(save(*quotes, out_dir, "quote_update.png"));
        quotes->close();
    }
    {
        QuoteSourceWindow definitions(main->session(), main);
        written.push_back(save(definitions, out_dir, "quote_sources.png"));
        QuotePathChooser chooser(main->session(), main);  // on the installation's folder
        chooser.show();
        QEventLoop loading;  // the folder tree fills in the background
        QTimer::singleShot(300, &loading, &QEventLoop::quit);
        loading.exec();
        written.push_back(save(chooser, out_dir, "quote_path_chooser.png"));
    }

    main->show_fund();
    written.push_back(save(*main->fund_window(), out_dir, "fund.png"));
    main->fund_window()->print_report = [&](const std::vector<std::string>& lines) {
        written.push_back(print_pdf(lines, out_dir, "fund_ledger_report.pdf"));
    };
    main->fund_window()->print();
    main->fund_window()->close();
    write_fund_money_screens(*main, out_dir, written);
    TForm_draw* chart = main->chart_window();
    written.push_back(save(*chart, out_dir, "performance.png"));  // shown without its modal loop
    chart->close();

    // The analysis windows: the statistics by share and by profit, the grouping, the
    // optimisation after "电脑优化", and a game played with a fixed seed.
    main->show_statistics();
    auto* statistics = main->findChild<TForm_tj*>();
    written.push_back(save(*statistics, out_dir, "statistics_shares.png"));
    statistics->print_report = [&](const QStringList& lines) {
        std::vector<std::string> text;
        for (const QString& line : lines) text.push_back(line.toStdString());
        written.push_back(print_pdf(text, out_dir, "statistics_report.pdf"));
    };
    statistics->report();
    statistics->choose(1, 1, 2);
    written.push_back(save(*statistics, out_dir, "statistics_profit.png"));
    written.push_back(save_maximised(*statistics, out_dir, "statistics_maximised.png"));
    statistics->close();
    main->show_optimisation();
    auto* optimise = main->findChild<TForm_yh1*>();
    written.push_back(save(*optimise->grouping_window(), out_dir, "grouping.png"));
    optimise->grouping_window()->hide();
    optimise->optimise();
    written.push_back(save(*optimise, out_dir, "optimise.png"));
    optimise->set_random(std::make_unique<SeededRandom>(17));
    if (TForm_yh2* game = optimise->simulate()) {
        game->start();
        while (game->running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        written.push_back(save(*game, out_dir, "game.png"));
        game->close();
    }
    optimise->close();
    write_account_screens(*main, out_dir, written);
    main->quit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return written;
}

}  // namespace durafin::app
