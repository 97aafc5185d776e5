// A read-only field that does not select its text when it gets the focus, so that
// tabbing through the window never highlights the figure it shows.
#pragma once

#include <QLineEdit>

class QualityEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        deselect();
    }
};
