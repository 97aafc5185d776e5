#include "Form.h"

#include "Look.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

// The pictures are compiled into the static window library, where nothing would pull them
// into a program; every window is a Form, so they are registered with this file.
static void initPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace {
const bool picturesReady = (initPictures(), true);
} // namespace

Form::Form(QWidget* parent, Qt::WindowFlags titleButtons, int helpContext)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | titleButtons) {
    setProperty("helpContext", helpContext);
    setProperty("helpPopup", bool(titleButtons & Qt::WindowContextHelpButtonHint));
}

void Form::finishForm() {
    look::applyFaces(this);
    look::applyPictures(this);
    // A dialog would otherwise make the focused push button, or the first one, its default,
    // and Enter would press a button the user never chose.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter) {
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

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (firstFocus_)
        firstFocus_->setFocus(Qt::OtherFocusReason);
    emit opening();
}
