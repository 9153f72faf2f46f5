// The builders of the controls the windows repeat: named boxes, pickers, labels and buttons
// that tests and scripts find by name, rows and grids of command buttons, captioned radio
// buttons, grids of rows, and the text conversions between the core's UTF-8 strings and Qt.
#pragma once

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

class QAbstractItemModel;

namespace durafin::app {

// Text between the core and Qt; short because the windows convert on nearly every line.
inline QString q(const std::string& text) { return QString::fromStdString(text); }
inline std::string s(const QString& text) { return text.toStdString(); }
// A typed text without its leading and trailing blanks.
inline std::string trimmed(const QString& text) { return s(text.trimmed()); }

QLineEdit* named_box(const QString& name, const QString& text = {});
// A named box of `max_width` pixels at most, for a figure; read-only when it shows a result.
QLineEdit* figure_box(const QString& name, int max_width, bool read_only);
// An edit box for a password: typed characters show as "#".
QLineEdit* password_box(const char* name);
QComboBox* named_list(const char* name);
// An editable picker whose typed text never becomes a new item.
QComboBox* named_picker(const char* name);
QLabel* named_label(const char* name, const QString& text = {});
// A label whose text wraps at the width of the window.
QLabel* wrapped_label(const QString& text);
QPushButton* named_button(const QString& caption, const char* name);
// A row of buttons at the right of a window.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons);

// A button named `name` with its hint, running `slot` of `receiver`; given nullptr for the
// slot, it stays disabled (its command is not there yet).
template <class Receiver, class Slot>
QPushButton* command_button(const char* caption, const char* name, Receiver* receiver, Slot slot,
                            const char* hint = "") {
    QPushButton* b = named_button(caption, name);
    if (*hint) b->setToolTip(hint);
    if constexpr (std::is_null_pointer_v<Slot>) b->setEnabled(false);
    else QObject::connect(b, &QPushButton::clicked, receiver, slot);
    return b;
}

// The same button added to `layout`.
template <class Receiver, class Slot>
QPushButton* add_command(QBoxLayout* layout, const char* caption, const char* name, Receiver* receiver, Slot slot,
                         const char* hint = "") {
    QPushButton* b = command_button(caption, name, receiver, slot, hint);
    layout->addWidget(b);
    return b;
}

// Command buttons in a grid `columns` wide, placed in the order they are added, row by row.
class ButtonGrid {
public:
    ButtonGrid(QGridLayout* layout, int columns) : layout_(layout), columns_(columns) {}

    template <class Receiver, class Slot>
    QPushButton* add(const char* caption, const char* name, Receiver* receiver, Slot slot, const char* hint = "") {
        QPushButton* b = command_button(caption, name, receiver, slot, hint);
        layout_->addWidget(b, count_ / columns_, count_ % columns_);
        ++count_;
        return b;
    }

    int count() const { return count_; }

private:
    QGridLayout* layout_;
    int columns_;
    int count_ = 0;
};

// One radio button per caption (ids 0, 1, ...) added to `layout`, none checked.
QButtonGroup* add_radio_buttons(QWidget* owner, QBoxLayout* layout, const QStringList& captions);
// A box captioned `caption` holding one radio button per item (ids 0, 1, ...), the first checked.
QGroupBox* radio_box(QWidget* owner, const char* caption, const std::vector<std::string>& items, QButtonGroup*& group);

// A grid named `name` without row numbers, its rows `row_height` pixels high (0: as the style
// draws them), whose Ctrl+C copies the selected cells. The caller gives it its model.
QTableView* grid_view(const char* name, int row_height = 22);
// A grid over `model` whose rows are picked one whole row at a time.
QTableView* row_grid(QAbstractItemModel* model, const char* name);

}  // namespace durafin::app
