/*
 * Sets a picker's text with its signals blocked, selecting the item that matches exactly, or no
 * item.
 */
#include "app/widgets/picker.h"

#include <QSignalBlocker>

namespace durafin::app {

void show_in_picker(QComboBox* combo, const QString& text) {
    QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (combo->currentText() != text) combo->setEditText(text);
}

}  // namespace durafin::app
