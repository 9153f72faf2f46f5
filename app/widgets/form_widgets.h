// The small widgets every form window builds: named edit boxes, drop-downs and buttons, so
// that tests and scripts find them by name.
#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace durafin::app {

QLineEdit* named_box(const char* name, const QString& text = {});
// An edit box for a password: typed characters show as "#".
QLineEdit* password_box(const char* name);
QComboBox* named_list(const char* name);
QPushButton* named_button(const QString& caption, const char* name);
// A row of buttons at the right of a window.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons);

}  // namespace durafin::app
