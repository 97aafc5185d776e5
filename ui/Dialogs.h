// Message boxes and file choosers as interfaces, so that windows can be driven by tests.
#pragma once

#include "MessageSink.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class MsgIcon { Error, Warning, Confirmation };

// Button sets and answers. An answer is one of the buttons offered; closing a box
// answers Cancel or No when offered.
enum MsgButton : int { MbOk = 1, MbCancel = 2, MbYes = 4, MbNo = 8, MbHelp = 16 };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box; Help (when offered) opens helpContext and keeps the box open.
    // Returns the button that closed the box.
    virtual MsgButton show(QWidget* parent, const QString& text, MsgIcon icon, int buttons,
                           int helpContext) = 0;
};

struct FileDialogOptions {
    QString objectName;    // e.g. "sdPerStat"
    QString filter;        // "description|pattern"; the dialog shows the description alone
    QString defaultSuffix; // without the dot
    QString initialDir;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const FileDialogOptions& options) = 0;
};

// ---- Qt implementations used by the program ----

class HelpRequests;

// Standard message boxes. Help is detached from the box's button box so that it opens the
// help topic and leaves the box open.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(HelpRequests& help) : help_(help) {}
    MsgButton show(QWidget* parent, const QString& text, MsgIcon icon, int buttons,
                   int helpContext) override;

private:
    HelpRequests& help_;
};

// Qt's own (non-native) file dialog, so that it behaves the same on every desktop. Never
// asks before replacing a file; the open dialog also accepts a name that does not exist.
class QtFileChooser : public FileChooser {
public:
    std::optional<QString> openFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogOptions& options) override;
};

// Asks for a file to save to and has `write` write it, its failures shown as error boxes;
// nothing is written when the user cancels.
using FileWriter = std::function<void(const QString& path, tcoder::MessageSink& sink)>;
void saveToChosenFile(FileChooser& chooser, MessageBoxes& boxes, QWidget* parent,
                      const FileDialogOptions& options, const FileWriter& write);

// Shows the file layer's failures as error boxes with OK and Help.
class BoxMessageSink : public tcoder::MessageSink {
public:
    BoxMessageSink(MessageBoxes& boxes, QWidget* parent) : boxes_(boxes), parent_(parent) {}
    void failed(tcoder::FileFailure failure) override;

private:
    MessageBoxes& boxes_;
    QWidget* parent_;
};
