// window_bench INSTALLATION [ROUNDS [ACCOUNT [PASSWORD]]]: times the desktop program's windows
// on an installation, drawn offscreen, as a user meets them: logging in until the main
// window is drawn with its lists, then opening the holdings editor ("持仓编辑"), the order
// window on a holding ("委托记录处理" listing by code), the order window on a pending order
// (listing the unconfirmed orders), the new fund account window of the editor, the fund
// ledger window ("基金计算管理"), its management window ("基金管理") and each page of it, the
// cash in/out window of the first investor ("帐户资金进出"), the transfer window ("资金转帐"),
// the statistics window ("看组合和盈亏"), the optimisation window ("组合优化模拟") and the
// grouping window it makes. Each step runs ROUNDS times (default 5); a window is closed
// between rounds as the user closes it.
// Prints one JSON line per step (every round's wall seconds, the median, min and max, the
// median processor time of the process, which a busy machine stretches less than the wall
// time, and the process's peak resident memory after the step), then the same as a table.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/analysis/grouping_window.h"
#include "app/analysis/optimise_window.h"
#include "app/analysis/statistics_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/management_window.h"
#include "app/fund/transfer_window.h"
#include "app/gui_prompter.h"
#include "app/ledger/holdings_editor.h"
#include "app/ledger/order_window.h"
#include "app/reference/new_fund_account_window.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "bench/bench_support.h"
#include "core/common/clock.h"

namespace {

using namespace durafin;
using namespace durafin::app;
using Clock = std::chrono::steady_clock;

// Nobody waits for a user: questions are answered yes, and messages go to stderr, so that
// a step that stopped on one shows why.
class ReportingPrompter : public bench::Quiet {
public:
    void inform(const std::string& text) override { std::cerr << "message: " << text << "\n"; }
};

// The resident memory of the process now, in MB.
double current_rss_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Lets the window system lay out and paint what was just shown, then draws the window as
// the screen would show it, so that the time includes filling and painting its grids.
void draw(QWidget* window) {
    if (!window) throw std::runtime_error("the window did not open");
    QCoreApplication::processEvents();
    (void)window->grab();
}

// Seconds of processor time the process has used.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> s) {
    std::sort(s.begin(), s.end());
    size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

struct Step {
    std::string name;
    std::vector<double> seconds, cpu;
    double peak_mb = 0, rss_mb = 0;
};

class Bench {
public:
    explicit Bench(int rounds) : rounds_(rounds) {}

    // Runs `prepare` untimed, then times `open`, then runs `finish` untimed; ROUNDS times.
    // A window that `open` holds open in a modal call marks the moment it is ready with ready().
    void time(const std::string& name, const std::function<void()>& prepare, const std::function<void()>& open,
              const std::function<void()>& finish) {
        Step step{name, {}, {}, 0, 0};
        for (int r = 0; r < rounds_; ++r) {
            prepare();
            ready_.reset();
            auto start = Clock::now();
            double cpu_start = cpu_seconds();
            open();
            if (!ready_) ready();
            step.seconds.push_back(std::chrono::duration<double>(ready_->first - start).count());
            step.cpu.push_back(ready_->second - cpu_start);
            step.peak_mb = bench::peak_rss_mb();
            step.rss_mb = current_rss_mb();
            finish();
        }
        steps_.push_back(step);
    }

    void ready() { ready_.emplace(Clock::now(), cpu_seconds()); }

    void print() const {
        for (const Step& s : steps_) {
            std::string rounds;
            for (double x : s.seconds) rounds += (rounds.empty() ? "" : ", ") + fixed(x);
            std::string cpu;
            for (double x : s.cpu) cpu += (cpu.empty() ? "" : ", ") + fixed(x);
            std::cout << "{\"step\": \"" << s.name << "\", \"rounds_s\": [" << rounds << "], \"cpu_s\": [" << cpu
                      << "], \"median_s\": " << fixed(median(s.seconds)) << ", \"min_s\": " << fixed(min(s))
                      << ", \"max_s\": " << fixed(max(s)) << ", \"median_cpu_s\": " << fixed(median(s.cpu))
                      << ", \"peak_mb\": " << fixed(s.peak_mb, 1) << ", \"rss_mb\": " << fixed(s.rss_mb, 1) << "}\n";
        }
        std::cout
            << "\n"
            << rounds_
            << " rounds (wall median, min-max; processor median; peak and current resident memory after the step):\n";
        for (const Step& s : steps_) {
            char line[200];
            std::snprintf(line, sizeof line, "  %-34s %7.3f s  (%.3f-%.3f)  cpu %6.3f s  peak %7.1f MB  now %7.1f MB\n",
                          s.name.c_str(), median(s.seconds), min(s), max(s), median(s.cpu), s.peak_mb, s.rss_mb);
            std::cout << line;
        }
    }

private:
    static std::string fixed(double x, int decimals = 3) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, x);
        return text;
    }
    static double min(const Step& s) { return *std::min_element(s.seconds.begin(), s.seconds.end()); }
    static double max(const Step& s) { return *std::max_element(s.seconds.begin(), s.seconds.end()); }

    int rounds_;
    std::vector<Step> steps_;
    std::optional<std::pair<Clock::time_point, double>> ready_;  // wall and processor time the window was ready
};

// Times a window that a command shows, drawn; it is closed (hidden) between rounds.
void time_shown(Bench& bench, const std::string& name, const std::function<void()>& show,
                const std::function<QWidget*()>& window) {
    bench.time(
        name, [] {},
        [&] {
            show();
            draw(window());
        },
        [&] { window()->close(); });
}

// The fund ledger window, its management window and each of its pages, the cash in/out
// window of the first investor on the first page, and the transfer window.
void time_fund_windows(Bench& bench, TForm7* m) {
    auto nothing = [] {};
    auto fund = [m] { return m->fund_window(); };
    time_shown(
        bench, "fund ledger window open", [m] { m->show_fund(); }, fund);
    auto management = [&] {
        if (!fund()->management_window()) throw std::runtime_error("the fund management window did not open");
        return fund()->management_window();
    };
    bench.time(
        "fund management window open",
        [&] {
            m->show_fund();
            draw(fund());
        },
        [&] {
            fund()->show_management();
            draw(management());
        },
        [&] { management()->close(); });
    fund()->show_management();
    draw(management());
    QTabWidget* pages = management()->pages();
    for (int page = 0; page < pages->count(); ++page) {
        bench.time(
            "  page " + pages->tabText(page).trimmed().toStdString(),
            [&, page] { pages->setCurrentIndex(page == 0 ? 1 : 0); },
            [&, page] {
                pages->setCurrentIndex(page);
                draw(management());
            },
            nothing);
    }
    pages->setCurrentIndex(0);
    management()->run_cash_window = [&](QDialog& window) {
        window.show();
        draw(&window);
        bench.ready();
        window.reject();
    };
    bench.time(
        "cash in/out window open", nothing,
        [&] {
            if (management()->investor().empty()) throw std::runtime_error("no investor in the fund ledger");
            management()->cash_in_out();
        },
        nothing);
    management()->close();
    fund()->close();
    time_shown(
        bench, "transfer window open", [m] { m->show_transfer(); }, [m] { return m->transfer_window(); });
}

// The newest top-level window of a kind that the main window made.
template <class Window>
Window* newest(TForm7* m) {
    const QList<Window*> windows = m->findChildren<Window*>(Qt::FindDirectChildrenOnly);
    if (windows.isEmpty()) throw std::runtime_error("the window did not open");
    return windows.last();
}

// Times a window that a command makes anew each time; it is deleted between rounds, as the
// user's close deletes it.
template <class Window>
void time_new_window(Bench& bench, const std::string& name, TForm7* m, void (TForm7::*command)()) {
    bench.time(
        name, [] {},
        [&] {
            (m->*command)();
            draw(newest<Window>(m));
        },
        [&] {
            newest<Window>(m)->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}

// The statistics window, the optimisation window and the grouping window it makes.
void time_analysis_windows(Bench& bench, TForm7* m) {
    auto nothing = [] {};
    time_new_window<TForm_tj>(bench, "statistics window open", m, &TForm7::show_statistics);
    time_new_window<TForm_yh1>(bench, "optimisation window open", m, &TForm7::show_optimisation);
    std::unique_ptr<TForm_devide> grouping;
    bench.time(
        "grouping window open", nothing,
        [&] {
            grouping = std::make_unique<TForm_devide>(m->session(), m);
            grouping->show();
            draw(grouping.get());
        },
        [&] { grouping.reset(); });
}

void run(const std::string& installation, int rounds, const std::string& account, const std::string& password) {
    ReportingPrompter prompter;
    FixedClock clock(DateTime{Date(2026, 12, 13), 10, 0, 0});  // the benchmark book's price date
    TForm1 login(installation, prompter, clock);
    login.findChild<QComboBox*>("account")->setCurrentText(QString::fromStdString(account));
    login.findChild<QLineEdit*>("password")->setText(QString::fromStdString(password));
    login.show();
    QCoreApplication::processEvents();
    Bench bench(rounds);
    auto main = [&] {
        if (!login.main_window()) throw std::runtime_error("cannot log into " + account);
        return login.main_window();
    };
    auto nothing = [] {};

    bench.time(
        "login -> main window ready", nothing,
        [&] {
            login.log_in();
            draw(main());
        },
        [&] {
            if (rounds > 1) {
                main()->log_out();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        });
    // The later rounds logged out: the last one stays in.
    if (!login.main_window()) login.log_in();
    TForm7* m = main();
    draw(m);

    time_shown(
        bench, "holdings editor open", [m] { m->edit_holdings(); }, [m] { return m->holdings_editor(); });

    auto order_on = [&](shell::DisplayChoice choice) { return [&, choice] { m->set_display_choice(choice); }; };
    auto open_order = [&] {
        m->process_order();
        if (!m->order_window()->isVisible()) throw std::runtime_error("the order window did not open");
        draw(m->order_window());
    };
    auto close_order = [&] { m->order_window()->close(); };
    bench.time("order window open (new order)", order_on(shell::DisplayChoice::ByCode), open_order, close_order);
    bench.time(
        "order window open (confirm mode)", order_on(shell::DisplayChoice::Pending),
        [&] {
            open_order();
            if (m->order_window()->form().mode() != ledger::OrderMode::Confirm)
                throw std::runtime_error("no pending order in the book");
        },
        close_order);

    TForm2* editor = m->holdings_editor();
    editor->open_at({});
    draw(editor);
    bench.time(
        "new fund account window open", nothing,
        [&] {
            editor->new_fund_account();
            draw(editor->findChild<TForm_xjzh*>());
        },
        [&] {
            editor->findChild<TForm_xjzh*>()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    editor->close();
    time_fund_windows(bench, m);
    time_analysis_windows(bench, m);
    bench.print();
    m->quit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: window_bench INSTALLATION [ROUNDS [ACCOUNT [PASSWORD]]]\n";
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rounds < 1) {
        std::cerr << "window_bench: ROUNDS must be at least 1\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    install_chinese_translations(app);
    try {
        run(argv[1], rounds, argc > 3 ? argv[3] : "我的帐户", argc > 4 ? argv[4] : "");
    } catch (const std::exception& e) {
        std::cerr << "window_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
