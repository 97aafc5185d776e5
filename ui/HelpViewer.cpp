#include "HelpViewer.h"

#include "Accessible.h"
#include "Form.h"
#include "Properties.h"
#include "WindowFrame.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

const QString contentsTopic = QStringLiteral("contents");

// The help file is an HTML document; each topic sits between <!-- topic ID --> and
// <!-- /topic --> so that the file also reads well in any browser.
struct HelpFile {
    bool found = false;
    QString style;
    QString text;
};

HelpFile readHelpFile(const QString& path) {
    HelpFile f;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return f;
    f.found = true;
    f.text = QString::fromUtf8(file.readAll());
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = style.match(f.text);
    if (m.hasMatch())
        f.style = m.captured(0);
    return f;
}

QString plain(QString html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.remove(tag);
    return html.simplified();
}

// The help window belongs to no window of the program, so that closing one never takes it
// along. The toolkit lets input through to it next to a modal window only while that window
// is among its owners: whenever a modal window opens, closes or cuts it off, it joins the
// chain of the topmost one. It is a dialog like every window of the program, so that the
// desktop stacks it among them and a click brings it to the front.
class HelpWindow : public QWidget {
public:
    HelpWindow()
        : QWidget(nullptr, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
        // Named before a screen reader asks: its accessible interface is chosen by this name.
        setObjectName(QStringLiteral("HelpWindow"));
    }

    // The keys as in every other window: a button that disabled itself (Назад on the first
    // topic) hands Enter and Space to no other button.
    void guardKeys() {
        for (QWidget* w : findChildren<QWidget*>())
            w->installEventFilter(this);
    }

    void joinModalChain() {
        QWindow* own = windowHandle();
        if (!own)
            return;
        QWindow* top = QGuiApplication::modalWindow();
        if (top == own || own->transientParent() == top)
            return;
        own->setTransientParent(top);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return guard_.filter(watched, event) || QWidget::eventFilter(watched, event);
    }
    void showEvent(QShowEvent* event) override {
        if (!event->spontaneous())
            guard_.reset();
        QWidget::showEvent(event);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked)
            QMetaObject::invokeMethod(
                this, [this] { joinModalChain(); }, Qt::QueuedConnection);
        return QWidget::event(event);
    }

private:
    KeyGuard guard_{this};
};

// A topic's text. Pictures come from the help file's folder, shrunk to the width given so
// that a narrow pop-up shows them whole, each from the bitmap made for the screen's density
// (name@2x.png beside name.png), so that the lettering in drawings stays sharp.
class TopicText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // What a screen reader calls the text of a topic.
    static QString readerName() { return QStringLiteral("Текст справки"); }
    void setPictureFolder(const QString& folder) { folder_ = folder; }
    void setPictureWidthLimit(int pixels) { widthLimit_ = pixels; }
    // The widest picture that fits beside a vertical scroll bar, for the width the browser
    // has now. Reserving the bar always keeps a picture's size from hanging on whether the
    // text happens to need one.
    int widestFittingPicture() const {
        const int bar = verticalScrollBar()->sizeHint().width();
        return contentsRect().width() - bar - 2 * int(document()->documentMargin()) - 1;
    }

protected:
    // Tab moves from link to link within the text before it leaves it.
    bool focusNextPrevChild(bool next) override {
        const bool moved = QTextBrowser::focusNextPrevChild(next);
        tellLinkReached(this);
        return moved;
    }
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource && name.isRelative() && !folder_.isEmpty()) {
            const QString path = QDir(folder_).filePath(name.path());
            QSize size = QImageReader(path).size();
            if (size.isValid()) {
                if (widthLimit_ > 0 && size.width() > widthLimit_)
                    size = size.scaled(widthLimit_, INT_MAX, Qt::KeepAspectRatio);
                const qreal ratio = devicePixelRatioF();
                QImageReader reader(ratio > 1 ? sharperBitmap(path) : path);
                reader.setScaledSize(size * ratio);
                QImage image = reader.read();
                if (!image.isNull()) {
                    image.setDevicePixelRatio(ratio);
                    return image;
                }
            }
        }
        return QTextBrowser::loadResource(type, name);
    }

private:
    static QString sharperBitmap(const QString& path) {
        const QFileInfo file(path);
        const QString sharp =
            file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix());
        return QFile::exists(sharp) ? sharp : path;
    }

    QString folder_;
    int widthLimit_ = 0;
};

constexpr int PopupWidth = 340;
// Between the help window and the window it was called from.
constexpr int Gap = 8;

// The first position from lo at which a length fits before hi (inclusive bounds).
int clampInto(int pos, int lo, int hi, int length) {
    return std::max(lo, std::min(pos, hi - length + 1));
}

// Where on [lo, hi] a stretch of the given length covers least of [coverLo, coverHi]: the
// covered part only grows towards the middle of the other stretch, so an end of the free
// range, or a place flush beside the other stretch, is best.
int leastCovering(int lo, int hi, int length, int coverLo, int coverHi) {
    const int last = std::max(lo, hi - length + 1);
    int best = lo;
    int bestCover = INT_MAX;
    for (int p : {lo, last, coverLo - length, coverHi + 1}) {
        p = std::clamp(p, lo, last);
        const int cover = std::max(0, std::min(p + length - 1, coverHi) - std::max(p, coverLo) + 1);
        if (cover < bestCover) {
            best = p;
            bestCover = cover;
        }
    }
    return best;
}

// The help window's frame, at its full size (the screen's where that is smaller): beside the
// caller where the screen has room, right before left before below before above; else where
// it covers least of the caller (the covered area is a width times a height, each of which is
// smallest on its own). Never squeezed: a narrow help window reads worse than one that
// overlaps the window it explains.
QRect frameBeside(const QRect& caller, QSize frame, const QRect& area) {
    frame = frame.boundedTo(area.size());
    const int y = clampInto(caller.top(), area.top(), area.bottom(), frame.height());
    const int x = clampInto(caller.left(), area.left(), area.right(), frame.width());
    const QRect sides[] = {
        {QPoint(caller.right() + 1 + Gap, y), frame},
        {QPoint(caller.left() - Gap - frame.width(), y), frame},
        {QPoint(x, caller.bottom() + 1 + Gap), frame},
        {QPoint(x, caller.top() - Gap - frame.height()), frame},
    };
    for (const QRect& side : sides)
        if (area.contains(side))
            return side;
    return {QPoint(leastCovering(area.left(), area.right(), frame.width(), caller.left(),
                                 caller.right()),
                   leastCovering(area.top(), area.bottom(), frame.height(), caller.top(),
                                 caller.bottom())),
            frame};
}

} // namespace

HelpViewer::HelpViewer(QObject* parent) : QObject(parent) {}

HelpViewer::~HelpViewer() {
    delete popup_;
    delete window_;
}

HelpViewer::Page HelpViewer::page(const QString& topic) const {
    const HelpFile file = readHelpFile(helpFile_);
    if (!file.found) {
        return {QStringLiteral("Справка недоступна"),
                QStringLiteral("<h2>Справка недоступна</h2>"
                               "<p>Не найден файл справки:</p><p><b>%1</b></p>"
                               "<p>Программа работает и без справки. Чтобы справка "
                               "открывалась, переустановите программу.</p>")
                    .arg(helpFile_.isEmpty() ? QStringLiteral("(не задан)")
                                             : helpFile_.toHtmlEscaped())};
    }
    const QRegularExpression re(
        QStringLiteral("<!--\\s*topic\\s+%1\\s*-->(.*?)<!--\\s*/topic\\s*-->")
            .arg(QRegularExpression::escape(topic)),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(file.text);
    if (!m.hasMatch()) {
        return {QStringLiteral("Раздел не найден"),
                QStringLiteral("<h2>Раздел не найден</h2><p>В файле справки нет раздела "
                               "%1.</p><p><a href=\"#contents\">Содержание</a></p>")
                    .arg(topic.toHtmlEscaped())};
    }
    const QString body = m.captured(1);
    static const QRegularExpression heading(QStringLiteral("<h[1-3][^>]*>(.*?)</h[1-3]>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto h = heading.match(body);
    // In a body of its own: the file's rules for body reach only text inside one, and the
    // text would otherwise take the system's face and size.
    return {h.hasMatch() ? plain(h.captured(1)) : QStringLiteral("Справка"),
            file.style + QStringLiteral("<body>") + body + QStringLiteral("</body>")};
}

void HelpViewer::ensureWindow() {
    if (!window_) {
        auto* w = new HelpWindow;
        w->resize(WindowSize);
        auto* layout = new QVBoxLayout(w);
        auto* row = new QHBoxLayout;
        auto* back = new QToolButton(w);
        back->setObjectName(QStringLiteral("HelpBack"));
        back->setArrowType(Qt::LeftArrow);
        back->setToolTip(QStringLiteral("Назад (Alt+Влево)"));
        back->setAccessibleName(QStringLiteral("Назад"));
        auto* forward = new QToolButton(w);
        forward->setObjectName(QStringLiteral("HelpForward"));
        forward->setArrowType(Qt::RightArrow);
        forward->setToolTip(QStringLiteral("Вперёд (Alt+Вправо)"));
        forward->setAccessibleName(QStringLiteral("Вперёд"));
        auto* contents = new QPushButton(QStringLiteral("Содержание"), w);
        contents->setObjectName(QStringLiteral("HelpContents"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"), w);
        close->setObjectName(QStringLiteral("HelpClose"));
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{back, forward, contents})
            b->setFocusPolicy(Qt::TabFocus);
        row->addWidget(back);
        row->addWidget(forward);
        row->addWidget(contents);
        row->addStretch();
        row->addWidget(close);
        auto* browser = new TopicText(w);
        browser->setObjectName(QStringLiteral("HelpText"));
        browser->setAccessibleName(TopicText::readerName());
        browser->setOpenLinks(false);
        caretWhileReaderListens(browser);
        layout->addLayout(row);
        layout->addWidget(browser);
        connect(back, &QToolButton::clicked, this, [this] { step(-1); });
        connect(forward, &QToolButton::clicked, this, [this] { step(1); });
        connect(contents, &QPushButton::clicked, this, [this] { visit(contentsTopic); });
        connect(close, &QPushButton::clicked, w, &QWidget::close);
        connect(browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
        // Window-wide, so that they act wherever the focus is in the window.
        const auto shortcut = [w](const QKeySequence& keys, auto&& act) {
            auto* s = new QShortcut(keys, w);
            s->setContext(Qt::WindowShortcut);
            QObject::connect(s, &QShortcut::activated, w, act);
        };
        shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { step(-1); });
        shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { step(1); });
        shortcut(QKeySequence(Qt::Key_Escape), [w] { w->close(); });
        // In the help window, the help on the help: its contents.
        shortcut(QKeySequence(Qt::Key_F1), [this] { visit(contentsTopic); });
        w->guardKeys();
        w->winId();
        window_ = w;
        browser_ = browser;
        back_ = back;
        forward_ = forward;
        // A modal window that closes leaves the chain the help window joined.
        qApp->installEventFilter(this);
    }
}

void HelpViewer::display(const QString& topic) {
    if (!browser_)
        return;
    const Page p = page(topic);
    current_ = topic;
    auto* text = static_cast<TopicText*>(browser_.data());
    const QString folder = QFileInfo(helpFile_).absolutePath();
    text->setSearchPaths({folder});
    text->setPictureFolder(folder);
    window_->ensurePolished();
    window_->layout()->activate();
    text->setPictureWidthLimit(text->widestFittingPicture());
    // The title first: a screen reader tells the new topic by it before the text changes.
    window_->setWindowTitle(
        QStringLiteral("Справка: %1")
            .arg(topic == contentsTopic ? QStringLiteral("Содержание") : p.title));
    tellRetitled(window_);
    text->setHtml(p.html);
    // A reader reads a new topic only where the focus is, and passes over a new title: while one
    // listens, a topic opened with a button (or any control but the text) focused gives the keys
    // to the text, which is told as it takes them. Before the buttons change, so that the
    // toolkit never moves the focus off one that disables itself. Without a reader the focus
    // stays where the student put it.
    const bool toText = QAccessible::isActive() && window_->isActiveWindow() && !text->hasFocus();
    if (toText)
        text->setFocus(Qt::OtherFocusReason);
    back_->setEnabled(historyAt_ > 0);
    forward_->setEnabled(historyAt_ + 1 < history_.size());
    if (!toText)
        tellTopicShown(text);
}

void HelpViewer::visit(const QString& topic) {
    if (historyAt_ < 0 || history_[historyAt_] != topic) {
        history_.erase(history_.begin() + (historyAt_ + 1), history_.end());
        history_.append(topic);
        historyAt_ = history_.size() - 1;
    }
    display(topic);
}

void HelpViewer::step(int by) {
    const qsizetype to = historyAt_ + by;
    if (to < 0 || to >= history_.size())
        return;
    historyAt_ = to;
    display(history_[to]);
}

void HelpViewer::placeBeside(QWidget* caller) {
    QScreen* screen = caller->screen();
    if (!screen)
        return;
    const QRect callerFrame = caller->frameGeometry();
    const QMargins decoration = placing::margins(window_, caller);
    const QSize wanted = WindowSize.grownBy(decoration);
    const QRect frame = frameBeside(callerFrame, wanted, screen->availableGeometry());
    window_->resize(frame.size().shrunkBy(decoration));
    placing::place(window_, frame.topLeft(), decoration);
}

void HelpViewer::open(QWidget* from, const QString& topic) {
    const bool wasShown = window_ && window_->isVisible();
    ensureWindow();
    static_cast<HelpWindow*>(window_.data())->joinModalChain();
    QWidget* caller = from ? from->window() : nullptr;
    // A help window the user has placed stays put, unless it hides the window asking.
    if (caller && (!wasShown || window_->frameGeometry().intersects(caller->frameGeometry())))
        placeBeside(caller);
    visit(topic);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Reading keys (arrows, Page Down) act on the text at once.
    browser_->setFocus(Qt::OtherFocusReason);
}

void HelpViewer::follow(const QUrl& url) {
    const QString topic = url.fragment();
    if (topic.isEmpty())
        return;
    if (popup_ && sender() && sender()->parent() == popup_) {
        QWidget* from = popup_->parentWidget();
        popup_->close();
        open(from, topic);
        return;
    }
    visit(topic);
}

void HelpViewer::showTopic(QWidget* from, int context) {
    open(from, QString::number(context));
}

void HelpViewer::showContents(QWidget* from) {
    open(from, contentsTopic);
}

void HelpViewer::showPopup(QWidget* from, int context, QPoint globalPos) {
    if (popup_)
        popup_->close();
    const Page p = page(QString::number(context));
    auto* frame = new QFrame(from ? from->window() : nullptr, Qt::Popup);
    // Named before a screen reader asks: its accessible interface is chosen by this name.
    frame->setObjectName(QStringLiteral("HelpPopup"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame#HelpPopup { background: #fffbe6; "
                                        "border: 1px solid #6b5d2e; }"));
    auto* browser = new TopicText(frame);
    browser->setObjectName(QStringLiteral("HelpPopupText"));
    browser->setAccessibleName(TopicText::readerName());
    browser->setOpenLinks(false);
    caretWhileReaderListens(browser);
    browser->setFrameShape(QFrame::NoFrame);
    QPalette paper = browser->palette();
    paper.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xe6));
    browser->setPalette(paper);
    const QString folder = QFileInfo(helpFile_).absolutePath();
    browser->setSearchPaths({folder});
    browser->setPictureFolder(folder);
    connect(browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(browser);

    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = std::min(PopupWidth, area.width());

    // Laid out at its width first, so that the text's height can be measured there.
    frame->resize(width, 100);
    frame->ensurePolished();
    layout->activate();
    browser->setPictureWidthLimit(browser->widestFittingPicture());
    browser->setHtml(p.html);
    // Measured on a copy: the browser itself would lay the text out again at whatever size
    // its hidden viewport happens to have, with a scroll bar where none will be needed.
    std::unique_ptr<QTextDocument> probe(browser->document()->clone(browser));
    probe->setTextWidth(browser->contentsRect().width());
    const int chrome = frame->height() - browser->contentsRect().height();
    const int tallest = std::min(420, area.height() * 2 / 3);
    const int height = std::min(tallest, int(std::ceil(probe->size().height())) + chrome);
    frame->resize(width, height);

    QPoint pos = globalPos;
    pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() + 1 - width)));
    pos.setY(qBound(area.top(), pos.y(), qMax(area.top(), area.bottom() + 1 - height)));
    popup_ = frame;
    frame->setAccessibleName(p.title);
    frame->move(pos);
    frame->show();
    // The keys read the topic, and Esc gives the focus back to the window.
    browser->setFocus(Qt::PopupFocusReason);
    // Again once shown: some platforms count a frame the pop-up does not have until then.
    frame->move(pos);
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && window_ && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal())
            static_cast<HelpWindow*>(window_.data())->joinModalChain();
    }
    return QObject::eventFilter(watched, event);
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A control without a context of its own passes the request on to its window. A window
    // without one (a message box without Help, a file dialog, a menu, a help pop-up) hands it
    // on to the window it belongs to, whose topic then opens in the help window.
    bool handedOn = false;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant context = w->property(prop::HelpContext);
        if (!context.isValid()) {
            handedOn = handedOn || w->isWindow();
            continue;
        }
        if (!key->isAutoRepeat()) {
            if (!handedOn && w->window()->property(prop::HelpPopup).toBool())
                help_.showPopup(w, context.toInt(), w->mapToGlobal(QPoint(0, 0)));
            else
                help_.showTopic(w, context.toInt());
        }
        return true;
    }
    return false;
}
