#include "SpinEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

// An optional sign and decimal digits that fit in 32 bits; nothing else.
std::optional<int> parseInt(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    return v;
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent), separator_(QLocale().decimalPoint()) {
    setKeyboardTracking(true);
    setAccelerated(false);
    lastText_ = lineEdit()->text();
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { noteText(); });
    connect(this, &QSpinBox::textChanged, this, [this] { noteText(); });
}

int SpinEdit::readValue() const {
    const auto v = parseInt(lineEdit()->text());
    return v ? *v : minimum();
}

void SpinEdit::writeValue(int value) {
    value = std::clamp(value, minimum(), maximum());
    const QString text = QString::number(value);
    if (lineEdit()->text() == text)
        return;
    QSpinBox::setValue(value);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text); // same value, other text: the base class keeps its text
    noteText();
}

bool SpinEdit::allowed(QChar c) const {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || (!separator_.isEmpty() && c == separator_.front());
}

QValidator::State SpinEdit::validate(QString& input, int& /*pos*/) const {
    for (const QChar c : input)
        if (!allowed(c))
            return QValidator::Invalid;
    const auto v = parseInt(input);
    return v && *v >= minimum() && *v <= maximum() ? QValidator::Acceptable
                                                   : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const {
    if (const auto v = parseInt(input))
        input = QString::number(std::clamp(*v, minimum(), maximum()));
}

void SpinEdit::stepBy(int steps) {
    // Steps from what the text says, not from the last value the base class accepted.
    const long long target = static_cast<long long>(readValue()) + steps;
    writeValue(static_cast<int>(std::clamp<long long>(target, minimum(), maximum())));
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    StepEnabled e = StepNone;
    const int v = readValue();
    if (v < maximum())
        e |= StepUpEnabled;
    if (v > minimum())
        e |= StepDownEnabled;
    return e;
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Left to the window (its default button); the text stays as typed.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->ignore();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.front().unicode() >= 0x20 && text.front() != QChar(0x7f) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        for (const QChar c : text) {
            if (!allowed(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QSpinBox::keyPressEvent(event);
    noteText();
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    // Only a number outside the bounds is corrected; any other text stays as it is.
    const int v = readValue();
    const int bounded = std::clamp(v, minimum(), maximum());
    if (bounded != v)
        writeValue(bounded);
    // The base class would rewrite the text from its last accepted value.
    lineEdit()->event(event);
    QWidget::focusOutEvent(event);
    emit editingFinished();
}

// The base class rewrites unfinished text from its last accepted value when the window
// closes or opens; the text is kept as typed instead.
void SpinEdit::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
}

void SpinEdit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update();
}

void SpinEdit::noteText() {
    const QString text = lineEdit()->text();
    if (text == lastText_)
        return;
    lastText_ = text;
    emit changed();
    // What the edit holds once the change has been answered (typed 40 holds 32).
    if (lineEdit()->text() == text && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, readValue());
        QAccessible::updateAccessibility(&event);
    }
}
