/*
 * Provides F1 help: a widget's topic is stored as a dynamic property, and help_topic_of walks up
 * the parent chain to the nearest widget that has one. HelpKey filters every event of the
 * application, and a plain F1 on a widget with a topic opens that topic. show_help_topic looks for
 * a page named after the topic in help_dir, and shows the missing-help message if there is none.
 * HelpWindow is a self-deleting text browser window that shows the page.
 */
#include "app/shell/help_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QUrl>

#include "app/gui_prompter.h"
#include "app/widgets/window_habits.h"
#include "core/tables/installation.h"

namespace durafin::app {

namespace fs = std::filesystem;

namespace {

// The dynamic property name under which each widget's topic is stored.
constexpr const char* kTopicProperty = "help_topic";

// Watches every key of the application for a plain F1.
class HelpKey : public QObject {
public:
    HelpKey(QWidget* owner, Prompter& prompter, fs::path installation_dir)
        : QObject(owner), prompter_(prompter), installation_dir_(std::move(installation_dir)) {
        // The filter is installed on the whole application; since this object is a child of owner,
        // it lives only as long as owner does.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses aimed at widgets are examined; everything else passes on untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // F1 with any modifier held is not treated as a help request.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const std::string topic = help_topic_of(widget);
        // Without a topic, the key passes on to the widget as usual.
        if (topic.empty()) return false;
        run_command(prompter_, [&] { show_help_topic(widget->window(), prompter_, installation_dir_, topic); });
        // Returning true consumes the key, so no filter installed earlier opens a second help
        // window.
        return true;
    }

private:
    Prompter& prompter_;
    fs::path installation_dir_;
};

}  // namespace

void set_help_topic(QWidget* widget, const char* topic) { widget->setProperty(kTopicProperty, topic); }

void set_page_topics(QTabWidget* pages, std::initializer_list<const char*> topics) {
    int page = 0;
    // Topics are assigned to pages by index, starting at 0.
    for (const char* topic : topics) set_help_topic(pages->widget(page++), topic);
}

std::string help_topic_of(const QWidget* widget) {
    // The first topic found wins, so a topic set on a tab page takes precedence over its window's
    // topic.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant topic = widget->property(kTopicProperty);
        if (topic.isValid()) return topic.toString().toStdString();
    }
    return {};
}

void install_help_key(QWidget* owner, Prompter& prompter, const fs::path& installation_dir) {
    // No pointer is kept: owner, as the parent, deletes the filter along with itself.
    new HelpKey(owner, prompter, installation_dir);
}

fs::path help_dir(const fs::path& installation_dir) {
    fs::path own = installation_dir / "help";
    // The installation's own help folder is preferred whenever it exists.
    return fs::is_directory(own) ? own : tables::shipped_help_dir();
}

void show_help_topic(QWidget* owner, Prompter& prompter, const fs::path& installation_dir, const std::string& topic) {
    // For example, the topic "copy" resolves to copy.html in the help folder.
    fs::path page = help_dir(installation_dir) / (topic + ".html");
    if (!fs::is_regular_file(page)) {
        prompter.inform(std::string("缺少durafin.hlp文件，可在") + kProductSite + "下载最新版本");
        return;
    }
    // The help window is owned by owner and deletes itself when closed.
    auto* window = new HelpWindow(page, owner);
    window->show();
}

HelpWindow::HelpWindow(const fs::path& page, QWidget* owner) : QTextBrowser(owner) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("帮助");
    setOpenExternalLinks(true);
    setObjectName("help");
    set_help_topic(this, "index");  // F1 in a help page leads to the contents
    resize(640, 520);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
    setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

}  // namespace durafin::app
