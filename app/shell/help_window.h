// Help topics: one HTML page per topic name in the help folder, shown in a help window.
#pragma once

#include <QTextBrowser>

#include <filesystem>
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

class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    HelpWindow(const std::filesystem::path& page, QWidget* owner);
};

}  // namespace durafin::app
