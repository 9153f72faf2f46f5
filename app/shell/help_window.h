// Help topics: one HTML page per topic name in the help folder, shown in a help window.
#pragma once

#include <QTabWidget>
#include <QTextBrowser>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "core/common/prompter.h"

namespace durafin::app {

// Where the latest version and its help pages can be downloaded.
inline constexpr const char* kProductSite = "https://durafin.example.org";

// The help folder: "help" in the installation directory, else the one of the source tree.
std::filesystem::path help_dir(const std::filesystem::path& installation_dir);

// Opens `topic` in a new help window owned by `owner`; when the topic's page is missing,
// shows the missing-help message instead.
void show_help_topic(QWidget* owner, Prompter& prompter, const std::filesystem::path& installation_dir,
                     const std::string& topic);

// Names the help topic of a window, or of one page inside it, for F1.
void set_help_topic(QWidget* widget, const char* topic);

// Names the help topic of each page of a tab widget, in page order.
void set_page_topics(QTabWidget* pages, std::initializer_list<const char*> topics);

// The topic F1 opens from this widget: its own or that of its nearest ancestor naming one
// (a page, its window, the window that opened it); empty when none does.
std::string help_topic_of(const QWidget* widget);

// F1 anywhere in the program, while `owner` lives, opens the help topic of the widget that
// has the keyboard focus. The latest installed (the main window over the login window) answers.
void install_help_key(QWidget* owner, Prompter& prompter, const std::filesystem::path& installation_dir);

class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    HelpWindow(const std::filesystem::path& page, QWidget* owner);
};

}  // namespace durafin::app
