#include "app/widgets/controls.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace durafin::app {

QGroupBox* radio_box(QWidget* owner, const char* caption, const std::vector<std::string>& items, QButtonGroup*& group) {
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(owner);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromStdString(items[i]));
        group->addButton(b, static_cast<int>(i));
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

}  // namespace durafin::app
