// What the windows ask of the help viewer. The program serves it with its own help
// window; tests record the requests.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

class HelpRequests {
public:
    virtual ~HelpRequests() = default;
    // Opens the topic of a context number. `from` is the window asking: the help window
    // opens beside it.
    virtual void showTopic(QWidget* from, int context) = 0;
    // Shows the topic as a pop-up whose top-left corner is at globalPos.
    virtual void showPopup(QWidget* from, int context, QPoint globalPos) = 0;
    // Opens the contents of the help file.
    virtual void showContents(QWidget* from) = 0;
    // The file every later request reads; set once at start-up by the start window.
    virtual void setHelpFile(const QString& path) { (void)path; }
};
