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

// A message box over the window the user works in: the modal dialog running (it may not be
// active yet, just after a file dialog closed), else the active window. It stays above the
// program's windows that stay on top (the order and quote windows), so that a question is
// never hidden beneath its owner.
QMessageBox::StandardButton show_box(QMessageBox::Icon icon, const std::string& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(icon, box_title(), QString::fromStdString(text), buttons, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ask_with_default(const std::string& text, QMessageBox::StandardButton default_button) {
    return show_box(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

}  // namespace

void GuiPrompter::inform(const std::string& text) {
    show_box(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool GuiPrompter::ask(const std::string& text) { return ask_with_default(text, QMessageBox::Yes); }

bool GuiPrompter::ask_default_no(const std::string& text) { return ask_with_default(text, QMessageBox::No); }

void GuiPrompter::acknowledge(const std::string& text) {
    show_box(QMessageBox::Information, text, QMessageBox::Yes, QMessageBox::Yes);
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
