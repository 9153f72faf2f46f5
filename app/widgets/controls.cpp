/*
 * Builds the shared controls with their object names set, so they can be found by name. Each
 * builder returns a new parentless widget or layout that the caller's layout or parent takes over.
 * Password boxes get a private proxy style that swaps the echo character, and grids come with the
 * Ctrl+C copy from grid_copy.
 */
#include "app/widgets/controls.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/widgets/grid_copy.h"

namespace durafin::app {

namespace {

// Masks a password box with "#" in place of the platform's bullet.
class HashMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // SH_LineEdit_PasswordCharacter asks the style for the echo character; every other hint
        // falls through to the underlying style.
        if (hint == SH_LineEdit_PasswordCharacter) return '#';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

QLineEdit* named_box(const QString& name, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QLineEdit* figure_box(const QString& name, int max_width, bool read_only) {
    QLineEdit* edit = named_box(name);
    edit->setReadOnly(read_only);
    edit->setMaximumWidth(max_width);
    return edit;
}

QLineEdit* password_box(const char* name) {
    QLineEdit* edit = named_box(name);
    auto* mask = new HashMaskStyle;
    // Parenting the style to the box deletes it with the box, because setStyle does not take
    // ownership.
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

QComboBox* named_picker(const char* name) {
    QComboBox* combo = named_list(name);
    combo->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list as an item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QLabel* named_label(const char* name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QLabel* wrapped_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QPushButton* named_button(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge.
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

QButtonGroup* add_radio_buttons(QWidget* owner, QBoxLayout* layout, const QStringList& captions) {
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i]);
        // A caption's position becomes its button's id, so checkedId gives an index into captions.
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return group;
}

QGroupBox* radio_box(QWidget* owner, const char* caption, const std::vector<std::string>& items, QButtonGroup*& group) {
    auto* box = new QGroupBox(caption);
    QStringList captions;
    for (const std::string& item : items) captions << q(item);
    group = add_radio_buttons(owner, new QVBoxLayout(box), captions);
    // items must not be empty, because button(0) is looked up to check the first button.
    group->button(0)->setChecked(true);
    return box;
}

QTableView* grid_view(const char* name, int row_height) {
    auto* grid = new QTableView;
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    // A row_height of 0 or less keeps the style's default row height.
    if (row_height > 0) grid->verticalHeader()->setDefaultSectionSize(row_height);
    copy_on_ctrl_c(grid);
    return grid;
}

QTableView* row_grid(QAbstractItemModel* model, const char* name) {
    QTableView* grid = grid_view(name);
    grid->setModel(model);
    // Rows are selected one whole row at a time, and at most one row.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

}  // namespace durafin::app
