#include "app/widgets/placement.h"

#include <QEvent>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace durafin::app {

namespace {

// How far below and to the right of its opener's corner a new window opens.
constexpr QPoint kBesideOpener{40, 40};
constexpr const char* kCentred = "centred_on_screen";
constexpr const char* kPlaced = "placed_beside_opener";

void centre(QWidget* window) {
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Moves a window so that its frame lies inside the screen's available area (the top left
// corner wins where the window is larger than the screen).
void keep_inside_screen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QPoint offset = window->pos() - frame.topLeft();  // the frame around the window's own area
    QPoint corner = frame.topLeft();
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
    if (corner != frame.topLeft()) window->move(corner + offset);
}

class WindowPlacer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        const bool plain =
            type == Qt::Widget || type == Qt::Window || type == Qt::Dialog;  // a parentless widget is a window
        if (!window->isWindow() || !plain || qobject_cast<QMessageBox*>(window))
            return false;  // message boxes centre themselves over their owner
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return false;  // the window manager places these
        const QWidget* opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!window->property(kPlaced).toBool()) {
            window->setProperty(kPlaced, true);
            if (window->property(kCentred).toBool()) centre(window);
            else if (opener && !window->testAttribute(Qt::WA_Moved))
                window->move(opener->frameGeometry().topLeft() + kBesideOpener);
        }
        keep_inside_screen(window);
        return false;
    }
};

}  // namespace

// The place is that of the window's own area, not of its frame: Qt turns a frame position
// into a window position with the frame margins it last knew, which are stale while the
// window manager frames a window shown again, so a window placed by its frame moved down
// by the height of its title bar at every opening.
void show_at(QWidget* window, QPoint top_left) {
    window->setGeometry(QRect(top_left, window->size()));
    window->show();
    window->raise();
    window->activateWindow();
}

void centre_on_screen(QWidget* window) {
    if (const QScreen* screen = window->screen())
        window->move(
            screen->availableGeometry().center() -
            QRect(QPoint(), window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint()).center());
}

void place_windows(QApplication& app) { app.installEventFilter(new WindowPlacer(&app)); }

}  // namespace durafin::app
