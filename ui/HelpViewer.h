// The program's help: a window of its own that shows one topic of the help file at a time,
// pop-up topics, and the key filter that turns F1 into a request for the focused window's
// topic.
#pragma once

#include "HelpRequests.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QFrame>
#include <QTextBrowser>
class QToolButton;
class QUrl;
class QWidget;

class HelpViewer : public QObject, public HelpRequests {
    Q_OBJECT

public:
    explicit HelpViewer(QObject* parent = nullptr);
    ~HelpViewer() override;

    // The help window's size, kept wherever it opens (the screen's, where that is smaller).
    static constexpr QSize WindowSize{540, 480};

    // Set once at start-up; every request reads this file.
    void setHelpFile(const QString& path) override { helpFile_ = path; }
    QString helpFile() const { return helpFile_; }

    void showTopic(QWidget* from, int context) override;
    void showPopup(QWidget* from, int context, QPoint globalPos) override;
    void showContents(QWidget* from) override;

    // The help window and the last pop-up, when they exist (for tests and start-up).
    QWidget* window() const { return window_; }
    QTextBrowser* browser() const { return browser_; }
    QFrame* popup() const { return popup_; }
    // The topic the help window shows: a context number or "contents".
    QString currentTopic() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QString title;
        QString html;
    };
    Page page(const QString& topic) const;
    void open(QWidget* from, const QString& topic);
    // Shows the topic in the help window and makes it the newest step of the history.
    void visit(const QString& topic);
    void step(int by);
    void display(const QString& topic);
    void follow(const QUrl& url);
    void ensureWindow();
    void placeBeside(QWidget* caller);

    QString helpFile_;
    QString current_;
    // The topics visited in the help window, oldest first; historyAt_ is the one shown.
    QStringList history_;
    qsizetype historyAt_ = -1;
    QPointer<QWidget> window_;
    QPointer<QTextBrowser> browser_;
    QPointer<QToolButton> back_;
    QPointer<QToolButton> forward_;
    QPointer<QFrame> popup_;
};

// Installed on the application: F1 asks for the context of the focused control, or of the
// nearest enclosing widget that has one, as a pop-up where that window asks for pop-ups; in a
// box or dialog without a topic of its own, for the topic of the window it belongs to.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(HelpRequests& help, QObject* parent = nullptr)
        : QObject(parent), help_(help) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpRequests& help_;
};
