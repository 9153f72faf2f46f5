// Small builders for the controls the windows repeat: a command button in a row or column,
// and a captioned box of radio buttons.
#pragma once

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>

#include <string>
#include <vector>

namespace durafin::app {

// A button named `name` with its hint, added to `layout`, running `slot` of `receiver`.
template <class Receiver, class Slot>
QPushButton* add_command(QBoxLayout* layout, const char* caption, const char* name, Receiver* receiver, Slot slot,
                         const char* hint = "") {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (*hint) b->setToolTip(hint);
    QObject::connect(b, &QPushButton::clicked, receiver, slot);
    layout->addWidget(b);
    return b;
}

// A box captioned `caption` holding one radio button per item (ids 0, 1, ...), the first checked.
QGroupBox* radio_box(QWidget* owner, const char* caption, const std::vector<std::string>& items, QButtonGroup*& group);

}  // namespace durafin::app
