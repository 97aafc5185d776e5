// What every window of the program shares: the title bar it asks for, its help context, the
// place it opens at, and the keys. Enter presses the focused button, or the window's default
// button when the focus is elsewhere; Esc closes nothing, since every window has its own ways
// out. When the focused control is disabled (a button that has done its last step), the toolkit
// moves the focus on by itself; Enter and Space then do nothing until the student moves the
// focus, clicks or types, so that a run of presses never reaches a button nobody chose.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

// Enter and Space while the focus is where the toolkit put it, after the focused control was
// disabled, are swallowed until the student moves the focus, clicks or types. Watches every
// control of one window.
class KeyGuard {
public:
    explicit KeyGuard(QWidget* window) : window_(window) {}
    // Each time the window opens.
    void reset();
    // The window's event filter hands every event of its controls here; true swallows it.
    bool filter(QObject* watched, QEvent* event);

private:
    QWidget* window_;
    // The control that last took the focus, the one the toolkit moved the focus to after the
    // focused control was disabled (the window itself when it moved it nowhere), and whether
    // such a move is under way.
    QPointer<QWidget> lastFocus_;
    QPointer<QWidget> held_;
    bool movingOff_ = false;
};

class Form : public QDialog {
    Q_OBJECT

public:
    // titleButtons: what the title bar carries besides the caption. A window with the
    // context-help flag shows F1 as a pop-up.
    Form(QWidget* parent, Qt::WindowFlags titleButtons, int helpContext);

    // Where the window opens, every time it is shown: centred on the window it belongs to
    // (on the screen when it belongs to none), centred on the screen, or with the top-left
    // corner of its frame at a given point of the screen.
    enum class Place { OnOwner, OnScreen, At };
    void setPlace(Place place, QPoint frameTopLeft = {});

signals:
    // Each time the window is opened (not when the desktop shows it again).
    void opening();

protected:
    // Called after the form file is set up: the faces and pictures it names, Enter left to the
    // buttons themselves, and the key guard on every control.
    void finishForm();
    // The control that has the focus whenever the window opens.
    void setFirstFocus(QWidget* control) { firstFocus_ = control; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void moveToPlace();

    QWidget* firstFocus_ = nullptr;
    Place place_ = Place::OnOwner;
    QPoint placeAt_;
    KeyGuard guard_{this};
};
