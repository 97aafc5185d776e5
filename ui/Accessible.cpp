#include "Accessible.h"

#include "ClickLabel.h"
#include "SpinEdit.h"
#include "TextLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

// A clicked label is a button to press.
class AccessibleClickLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickLabel(ClickLabel* label)
        : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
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

// Read with its window, as a paragraph of the window's text.
class AccessibleTextLine : public QAccessibleWidget {
public:
    explicit AccessibleTextLine(QLabel* label) : QAccessibleWidget(label, QAccessible::Paragraph) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A spin edit's value is the one its text holds, as the editor reads it.
class AccessibleSpinEdit : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinEdit(SpinEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return edit()->readValue(); }
    void setCurrentValue(const QVariant& value) override { edit()->writeValue(value.toInt()); }
    QVariant maximumValue() const override { return edit()->maximum(); }
    QVariant minimumValue() const override { return edit()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    SpinEdit* edit() const { return static_cast<SpinEdit*>(widget()); }
};

// A topic of the help: a document to read with a caret, its text as it reads, without the
// marks the toolkit keeps for the frames of tables and for pictures.
class AccessibleTopic : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTopic(QTextBrowser* text) : QAccessibleWidget(text, QAccessible::Document) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    void selection(int i, int* start, int* end) const override {
        const QTextCursor c = browser()->textCursor();
        *start = *end = 0;
        if (i == 0 && c.hasSelection()) {
            *start = c.selectionStart();
            *end = c.selectionEnd();
        }
    }
    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor c = browser()->textCursor();
        c.clearSelection();
        browser()->setTextCursor(c);
    }
    void setSelection(int, int start, int end) override {
        QTextCursor c = browser()->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        browser()->setTextCursor(c);
    }
    int cursorPosition() const override { return browser()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = browser()->textCursor();
        c.setPosition(std::clamp(position, 0, characterCount()));
        browser()->setTextCursor(c);
    }
    QString text(int start, int end) const override {
        const QTextDocument* doc = browser()->document();
        start = std::clamp(start, 0, characterCount());
        end = std::clamp(end, start, characterCount());
        QString t;
        t.reserve(end - start);
        for (int i = start; i < end; ++i)
            t += readable(doc->characterAt(i));
        return t;
    }
    int characterCount() const override { return browser()->document()->characterCount() - 1; }
    // A line is what a line break ends, its break included.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        if (type != QAccessible::LineBoundary && type != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        const QString all = text(0, characterCount());
        offset = std::clamp(offset, 0, int(all.size()));
        int first = offset;
        while (first > 0 && all[first - 1] != QLatin1Char('\n'))
            --first;
        int last = offset;
        while (last < all.size() && all[last] != QLatin1Char('\n'))
            ++last;
        if (last < all.size())
            ++last;
        *start = first;
        *end = last;
        return all.mid(first, last - first);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        if (type != QAccessible::LineBoundary && type != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        textAtOffset(offset, type, start, end);
        if (*start == 0) {
            *end = 0;
            return {};
        }
        return textAtOffset(*start - 1, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        if (type != QAccessible::LineBoundary && type != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        textAtOffset(offset, type, start, end);
        if (*end >= characterCount()) {
            *start = *end = characterCount();
            return {};
        }
        return textAtOffset(*end, type, start, end);
    }
    QRect characterRect(int offset) const override {
        QTextCursor c(browser()->document());
        c.setPosition(std::clamp(offset, 0, characterCount()));
        const QRect r = browser()->cursorRect(c);
        return QRect(browser()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override {
        setCursorPosition(start);
        browser()->ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }
    // Block and table-cell boundaries read as line breaks, pictures as a space.
    static QChar readable(QChar c) {
        switch (c.unicode()) {
        case 0x2029: // paragraph separator
        case 0x2028: // line separator
        case 0xfdd0: // beginning of a frame (a table or a cell)
        case 0xfdd1: // end of a frame
        case 0xfdd2: // next cell
            return QLatin1Char('\n');
        case 0xfffc: // a picture
        case 0x00a0:
            return QLatin1Char(' ');
        default:
            return c;
        }
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("ClickLabel"))
        return new AccessibleClickLabel(static_cast<ClickLabel*>(object));
    if (className == QLatin1String("TextLine"))
        return new AccessibleTextLine(static_cast<QLabel*>(object));
    if (className == QLatin1String("SpinEdit"))
        return new AccessibleSpinEdit(static_cast<SpinEdit*>(object));
    if (className == QLatin1String("QTextBrowser"))
        return new AccessibleTopic(static_cast<QTextBrowser*>(object));
    // The help window, a window of its own, not a part of one.
    if (className == QLatin1String("QWidget") &&
        object->objectName() == QLatin1String("HelpWindow"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

namespace {

void setKeyboardCaret(QWidget* view, bool on) {
    const auto change = [on](auto* text) {
        Qt::TextInteractionFlags flags = text->textInteractionFlags();
        flags.setFlag(Qt::TextSelectableByKeyboard, on);
        text->setTextInteractionFlags(flags);
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
        change(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(view))
        change(rich);
}

class ReaderWatch : public QAccessible::ActivationObserver {
public:
    void add(QWidget* view) {
        views_.removeAll(nullptr);
        views_.append(view);
        setKeyboardCaret(view, QAccessible::isActive());
    }
    void accessibilityActiveChanged(bool active) override {
        views_.removeAll(nullptr);
        for (QWidget* v : std::as_const(views_))
            setKeyboardCaret(v, active);
    }

private:
    QList<QPointer<QWidget>> views_;
};

ReaderWatch& readerWatch() {
    static ReaderWatch* watch = [] {
        auto* w = new ReaderWatch;
        QAccessible::installActivationObserver(w);
        return w;
    }();
    return *watch;
}

} // namespace

void caretWhileReaderListens(QWidget* textView) {
    readerWatch().add(textView);
}

void installAccessibleInterfaces() {
    QAccessible::installFactory(accessibleFor);
}
