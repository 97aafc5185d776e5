#include "HelpViewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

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

QWidget* parentFor(QWidget* from) {
    // Next to a modal window only its own children take input.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return from ? from->window() : nullptr;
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
    return {h.hasMatch() ? plain(h.captured(1)) : QStringLiteral("Справка"), file.style + body};
}

void HelpViewer::ensureWindow(QWidget* parent) {
    if (!window_) {
        auto* w = new QWidget(parent, Qt::Window);
        w->setObjectName(QStringLiteral("HelpWindow"));
        w->resize(540, 480);
        auto* layout = new QVBoxLayout(w);
        auto* row = new QHBoxLayout;
        auto* contents = new QPushButton(QStringLiteral("Содержание"), w);
        contents->setObjectName(QStringLiteral("HelpContents"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"), w);
        close->setObjectName(QStringLiteral("HelpClose"));
        row->addWidget(contents);
        row->addStretch();
        row->addWidget(close);
        auto* browser = new QTextBrowser(w);
        browser->setObjectName(QStringLiteral("HelpText"));
        browser->setOpenLinks(false);
        layout->addLayout(row);
        layout->addWidget(browser);
        connect(contents, &QPushButton::clicked, this, [this] { display(contentsTopic); });
        connect(close, &QPushButton::clicked, w, &QWidget::close);
        connect(browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
        window_ = w;
        browser_ = browser;
    } else if (window_->parentWidget() != parent) {
        const QPoint pos = window_->pos();
        const bool wasVisible = window_->isVisible();
        window_->setParent(parent, window_->windowFlags());
        if (wasVisible)
            window_->move(pos);
    }
    if (watchedParent_ != parent) {
        if (watchedParent_)
            watchedParent_->removeEventFilter(this);
        watchedParent_ = parent;
        if (parent)
            parent->installEventFilter(this);
    }
}

void HelpViewer::display(const QString& topic) {
    if (!browser_)
        return;
    const Page p = page(topic);
    current_ = topic;
    browser_->setSearchPaths({QFileInfo(helpFile_).absolutePath()});
    browser_->setHtml(p.html);
    window_->setWindowTitle(QStringLiteral("Справка — %1").arg(p.title));
}

void HelpViewer::open(QWidget* from, const QString& topic) {
    ensureWindow(parentFor(from));
    display(topic);
    window_->show();
    window_->raise();
    window_->activateWindow();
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
    display(topic);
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
    frame->setObjectName(QStringLiteral("HelpPopup"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame#HelpPopup { background: #fffbe6; "
                                        "border: 1px solid #6b5d2e; }"));
    auto* browser = new QTextBrowser(frame);
    browser->setObjectName(QStringLiteral("HelpPopupText"));
    browser->setOpenLinks(false);
    browser->setFrameShape(QFrame::NoFrame);
    QPalette paper = browser->palette();
    paper.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xe6));
    browser->setPalette(paper);
    browser->setSearchPaths({QFileInfo(helpFile_).absolutePath()});
    browser->setHtml(p.html);
    connect(browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(browser);

    const int width = 340;
    browser->document()->setTextWidth(width - 16);
    const int height = qMin(280, int(browser->document()->size().height()) + 14);
    frame->resize(width, height);
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint pos = globalPos;
    if (screen) {
        const QRect area = screen->availableGeometry();
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - width)));
        pos.setY(qBound(area.top(), pos.y(), qMax(area.top(), area.bottom() - height)));
    }
    popup_ = frame;
    frame->move(pos);
    frame->show();
    // Again once shown: some platforms count a frame the pop-up does not have until then.
    frame->move(pos);
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
    // When the window the help window belongs to goes away (a message box, say), the help
    // window moves on to whichever window is modal now instead of vanishing with it.
    if (event->type() == QEvent::Hide && watched == watchedParent_ && window_ &&
        window_->isVisible()) {
        // The window that opened the vanishing one is the modal one now (or soon will be);
        // beside it the help window keeps taking input.
        QWidget* next = QApplication::activeModalWidget();
        if (!next || next == watched)
            next =
                watchedParent_->parentWidget() ? watchedParent_->parentWidget()->window() : nullptr;
        const QPoint pos = window_->pos();
        watchedParent_->removeEventFilter(this);
        watchedParent_ = nullptr;
        window_->setParent(next, window_->windowFlags());
        window_->move(pos);
        window_->show();
        if (next) {
            watchedParent_ = next;
            next->installEventFilter(this);
        }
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
    // A control without a context of its own passes the request on to its window, but a
    // window never hands it to the window that opened it.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant context = w->property("helpContext");
        if (!context.isValid())
            continue;
        if (!key->isAutoRepeat()) {
            if (w->window()->property("helpPopup").toBool())
                help_.showPopup(w, context.toInt(), w->mapToGlobal(QPoint(0, 0)));
            else
                help_.showTopic(w, context.toInt());
        }
        return true;
    }
    return false;
}
