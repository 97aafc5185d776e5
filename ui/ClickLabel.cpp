/*
 * Mouse, keyboard and assistive tools all end in the same clicked() signal. The event handlers
 * pick out what counts as a press and pass the rest to QLabel. The first label built installs an
 * accessibility factory for the whole program, which wraps a label in a button interface whose
 * press action emits that signal.
 */
#include "ClickLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

class AccessibleClickLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickLabel(ClickLabel* label)
        : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        // A name set for accessibility wins; without one the label's own text is read out.
        if (t == QAccessible::Name && own.isEmpty())
            return static_cast<ClickLabel*>(widget())->text();
        return own;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit static_cast<ClickLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* accessibleClickLabel(const QString& className, QObject* object) {
    if (className == QLatin1String("ClickLabel"))
        return new AccessibleClickLabel(static_cast<ClickLabel*>(object));
    return nullptr;
}

} // namespace

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    // The static initialiser runs once, so only the first label installs the factory.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleClickLabel), true);
    (void)factoryInstalled;
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label and released outside gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is masked out; Shift+Enter still
    // goes to QLabel.
    const bool press = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                        event->key() == Qt::Key_Space) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A held key repeats, and only its first press counts.
    if (press && !event->isAutoRepeat()) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus shows as the style's focus frame around the label, as on a button.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
