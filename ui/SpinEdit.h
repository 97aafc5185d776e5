// An integer spin edit that keeps the text exactly as typed.
//
// Unlike a plain QSpinBox, its text may hold any run of digits, signs and the decimal
// separator (also a number outside the bounds); reading the value parses that text, and
// every change of the text, typed or set by the program, raises changed(). The arrow
// buttons, Up, Down and the mouse wheel step by 1; PgUp and PgDn do nothing.
//
// QSpinBox's value() and setValue() speak of the last value the box accepted, not of the
// text: they are hidden, and readValue() and writeValue() take their place.
#pragma once

#include <QSpinBox>
#include <QString>

class SpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The integer in the text, or the lower bound when the text is not an integer.
    int readValue() const;
    // Writes the value, moved into the bounds, as decimal text.
    void writeValue(int value);

    void setDecimalSeparator(const QString& separator) { separator_ = separator; }

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

signals:
    void changed();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using QSpinBox::setValue;
    using QSpinBox::value;

    bool allowed(QChar c) const;
    // Raises changed() when the text differs from the last one announced. The base class
    // rewrites its editor with signals blocked, so every path ends here.
    void noteText();

    QString separator_;
    QString lastText_;
};
