/*
 * Gives windows two habits: Esc closes them, and their layout is remembered in QSettings under
 * keys built from object names. A LayoutMemory object is parented to each window and filters its
 * events. Geometry is restored when the object is built, column states on the first Show, and both
 * are saved on every Hide.
 */
#include "app/widgets/window_habits.h"

#include <QEvent>
#include <QHeaderView>
#include <QSettings>
#include <QShortcut>
#include <QTableView>

#include "app/widgets/column_widths.h"

namespace durafin::app {

namespace {

// A window "trades" and a grid "holdings" give the key "windows/trades/holdings/columns".
QString key(const QWidget* window, const QString& what) { return "windows/" + window->objectName() + "/" + what; }

class LayoutMemory : public QObject {
public:
    // Parenting to the window means the window deletes this object. Geometry is read only for
    // Remember::Everything, and only at construction.
    LayoutMemory(QWidget* window, Remember what) : QObject(window), window_(window), what_(what) {
        if (what_ == Remember::Everything)
            restored_geometry_ = window_->restoreGeometry(QSettings().value(key(window_, "geometry")).toByteArray());
        window_->installEventFilter(this);
    }

    bool restored_geometry() const { return restored_geometry_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // restored_ limits the column restore to the first Show. A later Show would otherwise
        // overwrite widths the user changed while the window was open.
        if (watched == window_ && event->type() == QEvent::Show && !restored_) {
            restored_ = true;
            for (QTableView* grid : grids()) {
                QByteArray state = QSettings().value(key(window_, grid->objectName() + "/columns")).toByteArray();
                if (!state.isEmpty()) grid->horizontalHeader()->restoreState(state);
                widen_columns(*grid);  // a width remembered narrower than its values need does not win
            }
        }
        if (watched == window_ && event->type() == QEvent::Hide) save();
        // Returning false lets the window still handle Show and Hide itself.
        return false;
    }

private:
    // Grids without an object name are skipped, because their key would have no distinct part.
    QList<QTableView*> grids() const {
        QList<QTableView*> named;
        for (QTableView* grid : window_->findChildren<QTableView*>())
            if (!grid->objectName().isEmpty()) named << grid;
        return named;
    }

    void save() const {
        QSettings settings;
        if (what_ == Remember::Everything) settings.setValue(key(window_, "geometry"), window_->saveGeometry());
        for (QTableView* grid : grids())
            settings.setValue(key(window_, grid->objectName() + "/columns"), grid->horizontalHeader()->saveState());
    }

    QWidget* window_;
    Remember what_;
    bool restored_ = false;
    bool restored_geometry_ = false;
};

}  // namespace

void close_on_escape(QWidget* window) {
    // The shortcut is owned by the window. WindowShortcut makes it fire only while that window is
    // active.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

// The object is not leaked: the window owns it through its QObject parent.
bool remember_layout(QWidget* window, Remember what) { return (new LayoutMemory(window, what))->restored_geometry(); }

}  // namespace durafin::app
