#include "Form.h"

#include "Keys.h"
#include "Look.h"
#include "Properties.h"
#include "WindowFrame.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

bool isModifierOnly(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Every window has one size: on Windows a thin border without a sizing frame, as a fixed
// dialog has.
Form::Form(QWidget* parent, Qt::WindowFlags titleButtons, int helpContext)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint | titleButtons) {
    setProperty(prop::HelpContext, helpContext);
    setProperty(prop::HelpPopup, bool(titleButtons & Qt::WindowContextHelpButtonHint));
}

void Form::setPlace(Place place, QPoint frameTopLeft) {
    place_ = place;
    placeAt_ = frameTopLeft;
}

void Form::finishForm() {
    look::applyFaces(this);
    look::applyPictures(this);
    // A dialog would otherwise make the focused push button, or the first one, its default,
    // and Enter would press a button the user never chose.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (guard_.filter(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void KeyGuard::reset() {
    held_ = nullptr;
    lastFocus_ = nullptr;
    movingOff_ = false;
}

bool KeyGuard::filter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;
    switch (event->type()) {
    case QEvent::FocusOut:
        // Only the toolkit takes the focus away from a control that is disabled.
        if (!widget->isEnabled())
            movingOff_ = true;
        break;
    case QEvent::FocusIn:
        // Before the control itself answers: a text field moves its caret and selection as it
        // takes the focus, and a screen reader that hears of those first takes the focus for
        // granted and never says where it is.
        if (QAccessible::isActive()) {
            QAccessibleEvent focus(widget, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        if (movingOff_)
            held_ = widget;
        else if (widget != held_)
            held_ = nullptr;
        movingOff_ = false;
        lastFocus_ = widget;
        break;
    case QEvent::EnabledChange:
        // In a window that is not active the focus moves without focus events.
        if (!widget->isEnabled() && (movingOff_ || lastFocus_ == widget)) {
            held_ = window_->focusWidget() ? window_->focusWidget() : window_;
            lastFocus_ = held_;
            movingOff_ = false;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        held_ = nullptr;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!held_)
            break;
        QWidget* focus = window_->focusWidget() ? window_->focusWidget() : window_;
        if (focus != held_) {
            held_ = nullptr;
            break;
        }
        if (keys::pressesFocused(key))
            return true;
        if (event->type() == QEvent::KeyPress && !isModifierOnly(key))
            held_ = nullptr;
        break;
    }
    default:
        break;
    }
    return false;
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    if (keys::isEnter(event)) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
            if (button->isEnabled())
                button->click();
            event->accept();
            return;
        }
        // Elsewhere the dialog presses its default button, when it has one.
    }
    QDialog::keyPressEvent(event);
}

void Form::moveToPlace() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QMargins around = placing::margins(this, owner);
    if (place_ == Place::At) {
        placing::place(this, placeAt_, around);
        return;
    }
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = place_ == Place::OnOwner && owner && owner->isVisible()
                           ? owner->frameGeometry()
                           : screen->availableGeometry();
    QRect mine(QPoint(0, 0), size().grownBy(around));
    mine.moveCenter(area.center());
    placing::place(this, mine.topLeft(), around);
}

void Form::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        moveToPlace();
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    guard_.reset();
    if (firstFocus_)
        firstFocus_->setFocus(Qt::OtherFocusReason);
    emit opening();
}
