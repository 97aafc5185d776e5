/*
 * Records what the windows ask of the box, file chooser, help and presenter services, and gives
 * back the answers a test queued beforehand. Boxes and choosers take their answers from the front
 * of a queue and fall back to a default when it is empty, so an unscripted call still returns.
 */
#include "Recorders.h"

MsgButton RecordingMessageBoxes::show(QWidget* parent, const QString& text, MsgIcon icon,
                                      int buttons, int helpContext) {
    // Recorded before onShow runs, because the hook is given this very entry; the reference holds
    // until another box is recorded.
    calls.push_back(BoxCall{parent, text, icon, buttons, helpContext});
    if (onShow)
        onShow(calls.back());
    if (!answers.empty()) {
        const MsgButton a = answers.front();
        answers.pop_front();
        return a;
    }
    // The order decides: MbYes | MbNo gives MbYes, MbOk | MbCancel gives MbOk.
    for (MsgButton b : {MbOk, MbYes, MbNo, MbCancel})
        if (buttons & b)
            return b;
    return MbOk;
}

// Serves both openFile() and saveFile(), which therefore share one queue in the order the dialogs
// are asked for.
std::optional<QString> ScriptedFileChooser::answer(bool save, QWidget* parent,
                                                   const FileDialogOptions& options) {
    calls.push_back(ChooserCall{save, parent, options});
    if (answers.empty())
        return std::nullopt;
    const QString a = answers.front();
    answers.pop_front();
    // A null string uses up its turn and cancels; an empty but non-null one is returned as a
    // choice.
    if (a.isNull())
        return std::nullopt;
    return a;
}

std::optional<QString> ScriptedFileChooser::openFile(QWidget* parent,
                                                     const FileDialogOptions& options) {
    return answer(false, parent, options);
}

std::optional<QString> ScriptedFileChooser::saveFile(QWidget* parent,
                                                     const FileDialogOptions& options) {
    return answer(true, parent, options);
}

void RecordingHelpRequests::showTopic(QWidget* from, int context) {
    calls.push_back(HelpCall{HelpCall::Topic, from, context, {}});
}

void RecordingHelpRequests::showPopup(QWidget* from, int context, QPoint globalPos) {
    calls.push_back(HelpCall{HelpCall::Popup, from, context, globalPos});
}

void RecordingHelpRequests::showContents(QWidget* from) {
    calls.push_back(HelpCall{HelpCall::Contents, from, -1, {}});
}

void RecordingPresenter::ShowCodes(const std::vector<std::string>& l, const std::string& q) {
    ++showCodesCalls;
    // Stored before the hook, so onShowCodes can already read them.
    lines = l;
    quality = q;
    if (onShowCodes)
        onShowCodes();
}

void RecordingPresenter::ReportUncoded() {
    ++reportUncodedCalls;
}

void RecordingPresenter::ShowResults() {
    ++showResultsCalls;
    if (onShowResults)
        onShowResults();
}

void setTable(tcoder::Store& store, const std::vector<tcoder::TTransition>& rows) {
    // Rows count from 1: three rows fill Table[1] to Table[3], RowCount becomes 3 and Table[0] is
    // left as it was.
    int32_t i = 0;
    for (const auto& r : rows)
        store.Table[++i] = r;
    store.RowCount = i;
}
