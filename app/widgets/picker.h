// Editable pickers (a drop-down list with a text box) that change only by the user's choice.
#pragma once

#include <QComboBox>
#include <QString>

namespace durafin::app {

// Shows a text in an editable picker with its current index on the item of that text (or
// on none), without signals. A current index left on another item would make Qt, when the
// box is left, select the item of the text and report it as the user's choice.
void show_in_picker(QComboBox* combo, const QString& text);

}  // namespace durafin::app
