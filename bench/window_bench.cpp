// window_bench INSTALLATION [ROUNDS [ACCOUNT [PASSWORD]]]: times the desktop program's windows
// on an installation, drawn offscreen, as a user meets them: logging in until the main
// window is drawn with its lists, then opening the holdings editor ("持仓编辑"), the order
// window on a holding ("委托记录处理" listing by code), the order window on a pending order
// (listing the unconfirmed orders) and the new fund account window of the editor. Each step
// runs ROUNDS times (default 5); a window is closed between rounds as the user closes it.
// Prints one JSON line per step (every round's wall seconds, the median, min and max, the
// median processor time of the process, which a busy machine stretches less than the wall
// time, and the process's peak resident memory after the step), then the same as a table.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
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
#include <stdexcept>
#include <string>
#include <vector>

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
    void time(const std::string& name, const std::function<void()>& prepare, const std::function<void()>& open,
              const std::function<void()>& finish) {
        Step step{name, {}, {}, 0, 0};
        for (int r = 0; r < rounds_; ++r) {
            prepare();
            auto start = Clock::now();
            double cpu_start = cpu_seconds();
            open();
            step.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            step.cpu.push_back(cpu_seconds() - cpu_start);
            step.peak_mb = bench::peak_rss_mb();
            step.rss_mb = current_rss_mb();
            finish();
        }
        steps_.push_back(step);
    }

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
};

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

    bench.time(
        "holdings editor open", nothing,
        [&] {
            m->edit_holdings();
            draw(m->holdings_editor());
        },
        [&] { m->holdings_editor()->close(); });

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
