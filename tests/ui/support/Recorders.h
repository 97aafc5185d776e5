// Stand-ins for the platform services and the result presenter: they record what the
// windows asked for and answer as the test scripted.
#pragma once

#include "Dialogs.h"
#include "HelpRequests.h"
#include "ResultPresenter.h"
#include "Services.h"
#include "Store.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BoxCall {
    QPointer<QWidget> parent;
    QString text;
    MsgIcon icon = MsgIcon::Error;
    int buttons = 0;
    int helpContext = -1;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    MsgButton show(QWidget* parent, const QString& text, MsgIcon icon, int buttons,
                   int helpContext) override;

    std::vector<BoxCall> calls;
    // Answers in order; with none left a box answers OK, else Yes, else its first button.
    std::deque<MsgButton> answers;
    // Runs while the box "is open", before it answers.
    std::function<void(const BoxCall&)> onShow;
};

struct ChooserCall {
    bool save = false;
    QPointer<QWidget> parent;
    FileDialogOptions options;
};

class ScriptedFileChooser : public FileChooser {
public:
    std::optional<QString> openFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogOptions& options) override;

    std::vector<ChooserCall> calls;
    // Answers in order; a null QString, or none left, means the user cancelled.
    std::deque<QString> answers;

private:
    std::optional<QString> answer(bool save, QWidget* parent, const FileDialogOptions& options);
};

struct HelpCall {
    enum Kind { Topic, Popup, Contents };
    Kind kind = Topic;
    QPointer<QWidget> from;
    int context = -1;
    QPoint globalPos;
};

class RecordingHelpRequests : public HelpRequests {
public:
    void showTopic(QWidget* from, int context) override;
    void showPopup(QWidget* from, int context, QPoint globalPos) override;
    void showContents(QWidget* from) override;

    std::vector<HelpCall> calls;
};

class RecordingPresenter : public tcoder::ResultPresenter {
public:
    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override;
    void ReportUncoded() override;
    void ShowResults() override;

    std::vector<std::string> lines;
    std::string quality;
    int showCodesCalls = 0;
    int reportUncodedCalls = 0;
    int showResultsCalls = 0;
    // Run inside the corresponding call, e.g. to look at the store mid-run.
    std::function<void()> onShowCodes;
    std::function<void()> onShowResults;
};

// One store and a recording set of services, as start-up would hand them to the windows.
struct TestServices {
    std::unique_ptr<tcoder::Store> storeOwner = std::make_unique<tcoder::Store>();
    tcoder::Store& store = *storeOwner;
    RecordingMessageBoxes boxes;
    ScriptedFileChooser chooser;
    RecordingHelpRequests help;
    Services services{store, boxes, chooser, help, QStringLiteral(",")};
};

// Fills Table with the rows and sets RowCount (StateCount and CodeLen are left alone).
void setTable(tcoder::Store& store, const std::vector<tcoder::TTransition>& rows);
