#include "WindowFrame.h"

#include <QApplication>
#include <QWidget>

namespace placing {

namespace {

QMargins known(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - outer.left(), client.top() - outer.top(),
            outer.right() - client.right(), outer.bottom() - client.bottom()};
}

} // namespace

QMargins margins(const QWidget* window, const QWidget* placedBy) {
    const QMargins own = known(window);
    if (!own.isNull())
        return own;
    // A window that is hidden now keeps the frame it was last shown with.
    if (placedBy && !known(placedBy).isNull())
        return known(placedBy);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && !known(w).isNull())
            return known(w);
    return {};
}

void place(QWidget* window, QPoint frameTopLeft, const QMargins& around) {
    // The client area itself: a move() of a window not yet decorated would put the client
    // area where the frame was meant to be.
    window->setGeometry(QRect(frameTopLeft + QPoint(around.left(), around.top()), window->size()));
}

} // namespace placing
