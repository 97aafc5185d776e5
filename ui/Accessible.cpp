#include "Accessible.h"

#include "AccessibleGrid.h"
#include "ClickLabel.h"
#include "Grid.h"
#include "SpinEdit.h"
#include "TextLine.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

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

// Block and table-cell boundaries read as line breaks, pictures as a space: the marks the
// toolkit keeps in a document for the frames of tables are nothing a reader should spell.
QChar readable(QChar c) {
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

// Positions as a text cursor counts them, the document's last paragraph end left out.
int readableLength(const QTextDocument* doc) {
    return doc->characterCount() - 1;
}

QString readableText(const QTextDocument* doc, int start, int end) {
    start = std::clamp(start, 0, readableLength(doc));
    end = std::clamp(end, start, readableLength(doc));
    QString t;
    t.reserve(end - start);
    for (int i = start; i < end; ++i)
        t += readable(doc->characterAt(i));
    return t;
}

// A link of a topic, one of the topic's parts for a reader: named by its text, focused while
// Tab has it selected, followed by its press action as by Enter.
class AccessibleLink : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleLink(QTextBrowser* browser, int start, int end, const QString& href)
        : browser_(browser), start_(start), end_(end), href_(href) {}

    bool is(int start, int end, const QString& href) const {
        return start == start_ && end == end_ && href == href_;
    }
    // Tab has selected it, as the browser selects a link it reaches.
    bool reached() const {
        if (!browser_)
            return false;
        const QTextCursor c = browser_->textCursor();
        return c.selectionStart() == start_ && c.selectionEnd() == end_;
    }

    bool isValid() const override { return browser_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return browser_ ? browser_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(browser_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !browser_)
            return {};
        return readableText(browser_->document(), start_, end_).simplified();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!browser_)
            return {};
        QTextCursor c(browser_->document());
        c.setPosition(start_);
        QRect r = browser_->cursorRect(c);
        c.setPosition(end_);
        r = r.united(browser_->cursorRect(c));
        return QRect(browser_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!browser_) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.linked = true;
        s.readOnly = true;
        s.focused = browser_->hasFocus() && reached();
        s.invisible = !browser_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && browser_)
            emit browser_->anchorClicked(QUrl(href_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTextBrowser> browser_;
    int start_;
    int end_;
    QString href_;
};

// A topic of the help: a document to read with a caret, its text as it reads, and its links
// as parts of it that Tab reaches.
class AccessibleTopic : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTopic(QTextBrowser* text) : QAccessibleWidget(text, QAccessible::Document) {}
    ~AccessibleTopic() override {
        for (const Link& l : links_)
            QAccessible::deleteAccessibleInterface(l.id);
    }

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

    int childCount() const override {
        return QAccessibleWidget::childCount() + int(links().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const std::vector<Link>& all = links();
        const size_t at = size_t(index - own);
        return at < all.size() ? QAccessible::accessibleInterface(all[at].id) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* part) const override {
        const std::vector<Link>& all = links();
        for (size_t i = 0; i < all.size(); ++i)
            if (QAccessible::accessibleInterface(all[i].id) == part)
                return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(part);
    }
    QAccessibleInterface* focusChild() const override {
        const int reached = reachedLink();
        return reached >= 0 ? child(reached) : QAccessibleWidget::focusChild();
    }
    // The part that is the link Tab has reached, -1 when none is.
    int reachedLink() const {
        const std::vector<Link>& all = links();
        for (size_t i = 0; i < all.size(); ++i) {
            auto* link = static_cast<AccessibleLink*>(QAccessible::accessibleInterface(all[i].id));
            if (link && link->reached())
                return QAccessibleWidget::childCount() + int(i);
        }
        return -1;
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
        return readableText(browser()->document(), start, end);
    }
    int characterCount() const override { return readableLength(browser()->document()); }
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
    // The whole text is one run without attributes. A reader splits a line it speaks at the
    // runs it is given; runs of no length lose it the line's last character.
    QString attributes(int offset, int* start, int* end) const override {
        (void)offset;
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    struct Link {
        int start;
        int end;
        QString href;
        QAccessible::Id id;
    };

    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }

    // The topic's links in the order of the text. A link keeps its part, and the reader's hold
    // on it, while the topic shows; the parts of a topic left go with it.
    const std::vector<Link>& links() const {
        std::vector<Link> now;
        const QTextDocument* doc = browser()->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const QTextCharFormat format = f.charFormat();
                if (!format.isAnchor() || format.anchorHref().isEmpty())
                    continue;
                const int start = f.position();
                const int end = f.position() + f.length();
                if (!now.empty() && now.back().end == start &&
                    now.back().href == format.anchorHref())
                    now.back().end = end;
                else
                    now.push_back({start, end, format.anchorHref(), 0});
            }
        for (Link& l : now) {
            for (Link& old : links_) {
                auto* part = static_cast<AccessibleLink*>(QAccessible::accessibleInterface(old.id));
                if (part && part->is(l.start, l.end, l.href)) {
                    l.id = std::exchange(old.id, 0);
                    break;
                }
            }
            if (!l.id)
                l.id = QAccessible::registerAccessibleInterface(
                    new AccessibleLink(browser(), l.start, l.end, l.href));
        }
        for (const Link& old : links_)
            if (old.id)
                QAccessible::deleteAccessibleInterface(old.id);
        links_ = std::move(now);
        return links_;
    }

    mutable std::vector<Link> links_;
};

// The program for a reader: its windows as the toolkit lists them, and the help pop-ups, which
// it leaves out as it leaves out menus. A pop-up is a window of its own to a reader, with its
// topic as its name.
class AccessibleProgram : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + int(popups().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> shown = popups();
        return index - own < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index - own])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int at =
            int(popups().indexOf(child ? qobject_cast<QWidget*>(child->object()) : nullptr));
        if (child && at >= 0)
            return QAccessibleApplication::childCount() + at;
        return QAccessibleApplication::indexOfChild(child);
    }

private:
    static QList<QWidget*> popups() {
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("HelpPopup"))
                shown << w;
        return shown;
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (object == QCoreApplication::instance())
        return new AccessibleProgram;
    if (className == QLatin1String("ClickLabel"))
        return new AccessibleClickLabel(static_cast<ClickLabel*>(object));
    if (className == QLatin1String("TextLine"))
        return new AccessibleTextLine(static_cast<QLabel*>(object));
    if (className == QLatin1String("SpinEdit"))
        return new AccessibleSpinEdit(static_cast<SpinEdit*>(object));
    if (className == QLatin1String("QTextBrowser"))
        return new AccessibleTopic(static_cast<QTextBrowser*>(object));
    if (className == QLatin1String("Grid"))
        return accessibleGrid(static_cast<Grid*>(object));
    // The help window and its pop-ups, windows of their own, not parts of one.
    if ((className == QLatin1String("QWidget") &&
         object->objectName() == QLatin1String("HelpWindow")) ||
        (className == QLatin1String("QFrame") &&
         object->objectName() == QLatin1String("HelpPopup")))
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

void tellLinkReached(QTextBrowser* text) {
    if (!QAccessible::isActive() || !text->hasFocus())
        return;
    auto* topic = dynamic_cast<AccessibleTopic*>(QAccessible::queryAccessibleInterface(text));
    const int link = topic ? topic->reachedLink() : -1;
    if (link < 0)
        return;
    QAccessibleEvent focus(text, QAccessible::Focus);
    focus.setChild(link);
    QAccessible::updateAccessibility(&focus);
}

void tellRetitled(QWidget* window) {
    if (!QAccessible::isActive() || !window->isVisible())
        return;
    QAccessibleEvent renamed(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void tellTopicShown(QTextBrowser* text) {
    if (!QAccessible::isActive() || !text->hasFocus())
        return;
    // Another topic is another document, told as a new focus: a reader that followed the old
    // one takes a focus on the same object for granted and says nothing of the new text.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(text)));
    QAccessibleEvent focus(text, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

namespace {

// While a screen reader listens on the desktop's bus, the toolkit holds each key back from the
// window it is for until the reader has seen it, and then hands the window a copy. The menu bar
// takes Alt from the key itself; a copy of Alt that came after it would take the keys back out
// of the menu bar at once. The copies of Alt and of the Windows key go nowhere.
class ReplayedMenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            event->spontaneous() || !watched->isWindowType() || !QAccessible::isActive())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Alt || key == Qt::Key_Meta;
    }
};

} // namespace

void installAccessibleInterfaces() {
    QCoreApplication::instance()->installEventFilter(
        new ReplayedMenuKeys(QCoreApplication::instance()));
    QAccessible::installFactory(accessibleFor);
    // Made again by the factory, should a reader have asked for the program before.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(QCoreApplication::instance())));
}
