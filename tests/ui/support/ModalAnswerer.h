// Answers modal windows from inside their own event loop, so that a test can press a
// button that runs exec() and still act on the window it opened.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

class QMessageBox;

class ModalAnswerer : public QObject {
public:
    using Action = std::function<void(QWidget* modal)>;

    // Arms at once: the next modal widget that becomes QApplication::activeModalWidget()
    // (other than the one active now), and whose objectName is `objectName` when that is not
    // empty, is handed to `action`. There is no time limit: an answer that leaves its modal
    // open is caught by the test library's watchdog, never by a clock a slow machine can beat.
    explicit ModalAnswerer(Action action, const QString& objectName = {});

    bool answered() const { return answered_; }
    // The modal that was answered (null once it has been destroyed).
    QWidget* modal() const { return modal_; }
    QString modalObjectName() const { return modalName_; }
    QString modalClassName() const { return modalClass_; }

private:
    void poll();

    Action action_;
    QString wanted_;
    QPointer<QWidget> baseline_;
    QPointer<QWidget> modal_;
    QString modalName_;
    QString modalClass_;
    QTimer timer_;
    bool answered_ = false;
    bool running_ = false;
};

// Clicks a standard button of a message box given as a modal widget; false when the
// widget is not a message box or has no such button.
bool clickBoxButton(QWidget* modal, int standardButton);

// A click as the desktop delivers it: through the window's own handle, so that a window that a
// modal window blocks swallows it as it would a real one.
void clickThroughWindow(QWidget* target);

// Clicks the child button called `objectName`; false when there is none.
bool clickChild(QWidget* root, const QString& objectName);

// Types text into the widget key by key, also characters outside ASCII.
void typeText(QWidget* target, const QString& text);

// Runs the event loop until `done` holds. No time limit of its own, for the reason above.
bool waitUntil(const std::function<bool()>& done);
#define WAIT_VERIFY(expr) QVERIFY(waitUntil([&] { return bool(expr); }))
// The window of `w` is active / exposed, waited for in the same way.
bool waitActive(QWidget* w);
// The window of `w` takes the keys itself (a window counts as active already while a window
// it belongs to has the keys).
bool waitFocusWindow(QWidget* w);
bool waitExposed(QWidget* w);

// The child called `name`; aborts the test program when it is missing, since every later
// step would fail for the same reason.
template <class T> T* named(QObject* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s of the expected type", name);
    return w;
}
