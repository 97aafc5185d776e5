// A read-only field that neither selects its text nor moves to its end when it gets the
// focus, so that tabbing through the window never highlights the figure it shows or turns
// a long figure into its tail.
#pragma once

#include <QLineEdit>

class QualityEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    // Taken as a focus that came from no key: the field then neither selects its text nor
    // moves its caret, so a screen reader hears of the focus itself first.
    void focusInEvent(QFocusEvent* event) override {
        QFocusEvent quiet(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&quiet);
    }
};
