#include "app/gui_prompter.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "core/shell/session.h"
#include "core/tables/error_text.h"

namespace durafin::app {

namespace {

QString box_title() { return QString::fromUtf8(shell::kProductTitle); }

}  // namespace

void GuiPrompter::inform(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), box_title(), QString::fromStdString(text));
}

namespace {

bool ask_with_default(const std::string& text, QMessageBox::StandardButton default_button) {
    auto answer = QMessageBox::question(QApplication::activeWindow(), box_title(), QString::fromStdString(text),
                                        QMessageBox::Yes | QMessageBox::No, default_button);
    return answer == QMessageBox::Yes;
}

}  // namespace

bool GuiPrompter::ask(const std::string& text) { return ask_with_default(text, QMessageBox::Yes); }

bool GuiPrompter::ask_default_no(const std::string& text) { return ask_with_default(text, QMessageBox::No); }

void GuiPrompter::acknowledge(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), box_title(), QString::fromStdString(text), QMessageBox::Yes,
                             QMessageBox::Yes);
}

bool install_chinese_translations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool run_command(Prompter& prompter, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const Stopped&) {
        return false;
    } catch (const std::exception& e) {
        prompter.inform(tables::error_text(e));
        return false;
    }
}

}  // namespace durafin::app
