#include "app/gui_prompter.h"

#include <QApplication>
#include <QMessageBox>

#include "core/shell/session.h"

namespace durafin::app {

namespace {

QString box_title() { return QString::fromUtf8(shell::kProductTitle); }

}  // namespace

void GuiPrompter::inform(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), box_title(), QString::fromStdString(text));
}

bool GuiPrompter::ask(const std::string& text) {
    auto answer = QMessageBox::question(QApplication::activeWindow(), box_title(), QString::fromStdString(text),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

bool run_command(Prompter& prompter, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const Stopped&) {
        return false;
    } catch (const std::exception& e) {
        prompter.inform(e.what());
        return false;
    }
}

}  // namespace durafin::app
