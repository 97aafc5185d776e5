// What every window of the program shares: the title bar it asks for, its help context, and
// the keys. Enter presses the focused button, or the window's default button when the focus
// is elsewhere; Esc closes nothing, since every window has its own ways out.
#pragma once

#include <QDialog>

class Form : public QDialog {
    Q_OBJECT

public:
    // titleButtons: what the title bar carries besides the caption. A window with the
    // context-help flag shows F1 as a pop-up.
    Form(QWidget* parent, Qt::WindowFlags titleButtons, int helpContext);

signals:
    // Each time the window is opened (not when the desktop shows it again).
    void opening();

protected:
    // Called after the form file is set up: the faces and pictures it names, and Enter left
    // to the buttons themselves.
    void finishForm();
    // The control that has the focus whenever the window opens.
    void setFirstFocus(QWidget* control) { firstFocus_ = control; }

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* firstFocus_ = nullptr;
};
