/*
 * Builds named edit boxes, drop-downs and buttons, a right-aligned button row, and password boxes
 * masked with '#'. Each builder returns a new parentless object for the caller's layout to adopt.
 */
#include "app/widgets/form_widgets.h"

#include <QProxyStyle>

namespace durafin::app {

namespace {

// Masks a password box with "#" in place of the platform's bullet.
class HashMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Only the password character hint is changed; all other hints come from the base style.
        if (hint == SH_LineEdit_PasswordCharacter) return '#';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

QLineEdit* named_box(const char* name, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QLineEdit* password_box(const char* name) {
    QLineEdit* edit = named_box(name);
    auto* mask = new HashMaskStyle;
    // The box owns its style object, which setStyle alone would not arrange, so the style is freed
    // with the box.
    mask->setParent(edit);
    edit->setStyle(mask);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QComboBox* named_list(const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    return combo;
}

QPushButton* named_button(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

}  // namespace durafin::app
