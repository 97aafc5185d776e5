/*
 * Lets a test act on windows: a timer that answers a modal from inside the modal's own event loop,
 * and helpers that click, type and wait. A ModalAnswerer has to exist before the call that runs
 * exec(), because that call returns only after the action has closed the modal. The first matching
 * modal is handed to the action, once.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <limits>

// The modal active now becomes the baseline, so an answerer armed inside another one's action
// waits for the inner window and passes over the outer.
ModalAnswerer::ModalAnswerer(Action action, const QString& objectName)
    : action_(std::move(action)), wanted_(objectName),
      baseline_(QApplication::activeModalWidget()) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

void ModalAnswerer::poll() {
    if (running_ || answered_)
        return;
    QWidget* active = QApplication::activeModalWidget();
    if (active && active != baseline_ && active->isVisible() &&
        (wanted_.isEmpty() || active->objectName() == wanted_)) {
        // Set before the action runs: the action may spin the event loop itself, and a second
        // poll() must not answer again.
        answered_ = true;
        timer_.stop();
        modal_ = active;
        // Copied now, because modal_ turns null when the window is destroyed, often before the
        // test asks.
        modalName_ = active->objectName();
        modalClass_ = QString::fromLatin1(active->metaObject()->className());
        running_ = true;
        if (action_)
            action_(active);
        running_ = false;
    }
}

bool clickBoxButton(QWidget* modal, int standardButton) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return false;
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void clickThroughWindow(QWidget* target) {
    QWidget* window = target->window();
    QVERIFY(window->windowHandle());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(window, target->rect().center()));
}

bool clickChild(QWidget* root, const QString& objectName) {
    auto* button = root->findChild<QAbstractButton*>(objectName);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void typeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            // 'p' (0x70) has a key of its own; 'т' (U+0442) takes the other branch.
            QTest::keyClick(target, c.toLatin1());
        } else {
            // keyClicks() cannot map characters outside Latin-1 to keys.
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
}

bool waitUntil(const std::function<bool()>& done) {
    // The largest int in milliseconds is over 24 days, so in practice only `done` ends the wait.
    return QTest::qWaitFor(done, std::numeric_limits<int>::max());
}

bool waitActive(QWidget* w) {
    QWindow* window = w->window()->windowHandle();
    // A widget whose native window has not been created has no handle, and the answer is false at
    // once.
    return window && waitUntil([window] { return window->isActive(); });
}

bool waitFocusWindow(QWidget* w) {
    QWindow* window = w->window()->windowHandle();
    return window && waitUntil([window] { return QGuiApplication::focusWindow() == window; });
}

bool waitExposed(QWidget* w) {
    QWindow* window = w->window()->windowHandle();
    return window && waitUntil([window] { return window->isExposed(); });
}
