#include "Dialogs.h"

#include "HelpContexts.h"
#include "HelpRequests.h"
#include "Properties.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A message box whose Help button opens the help without closing the box.
class HelpingMessageBox : public QMessageBox {
public:
    HelpingMessageBox(QWidget* parent, HelpRequests& help, int context)
        : QMessageBox(parent), help_(help), context_(context) {}

    void requestHelp() { help_.showTopic(this, context_); }

private:
    HelpRequests& help_;
    int context_;
};

QString boxTitle(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Error:
        return QStringLiteral("Ошибка");
    case MsgIcon::Warning:
        return QStringLiteral("Предупреждение");
    case MsgIcon::Confirmation:
        return QStringLiteral("Подтверждение");
    }
    return {};
}

QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The texts carry classic line breaks (CR, or CR LF); a label breaks only on LF.
QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Once a dialog of the program's has closed, the window that opened it takes the keys again
// and a screen reader hears which control has them. Left to the toolkit, a window that the
// desktop hands the keys while the dialog is still closing stays inactive for it: keys reach
// the window, but the focus moves without a word to the reader.
void giveFocusBack(QWidget* opener) {
    QWidget* window = opener ? opener->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    const QPointer<QWidget> target(window);
    const auto activate = [target] {
        if (!target)
            return;
        if (QApplication::activeWindow() != target) {
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(target);
            QT_WARNING_POP
        }
        if (!QAccessible::isActive())
            return;
        QWidget* focus = target->focusWidget() ? target->focusWidget() : target.data();
        QAccessibleEvent event(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    };
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isActive()) {
        activate();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(handle, &QWindow::activeChanged, window, [handle, once, activate] {
        if (!handle->isActive())
            return;
        QObject::disconnect(*once);
        activate();
    });
    window->activateWindow();
}

// The file dialog the program runs for both directions.
std::optional<QString> runFileDialog(QWidget* parent, const FileDialogOptions& options,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setObjectName(options.objectName);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                      QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(mode);
    // A name that does not exist is accepted in both directions; opening it then fails
    // with the file layer's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    const qsizetype bar = options.filter.lastIndexOf(QLatin1Char('|'));
    dialog.setNameFilter(bar < 0 ? options.filter
                                 : QStringLiteral("%1 (%2)").arg(options.filter.left(bar),
                                                                 options.filter.mid(bar + 1)));
    dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.initialDir.isEmpty())
        dialog.setDirectory(options.initialDir);
    const int answer = dialog.exec();
    giveFocusBack(parent);
    if (answer != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front();
}

} // namespace

MsgButton QtMessageBoxes::show(QWidget* parent, const QString& text, MsgIcon icon, int buttons,
                               int helpContext) {
    HelpingMessageBox box(parent, help_, helpContext);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(boxTitle(icon));
    box.setIcon(boxIcon(icon));
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);

    static constexpr std::pair<MsgButton, QMessageBox::StandardButton> order[] = {
        {MbYes, QMessageBox::Yes},
        {MbNo, QMessageBox::No},
        {MbOk, QMessageBox::Ok},
        {MbCancel, QMessageBox::Cancel},
    };
    std::vector<std::pair<QAbstractButton*, MsgButton>> offered;
    for (const auto& [ours, standard] : order) {
        if (buttons & ours)
            offered.emplace_back(box.addButton(standard), ours);
    }
    if (buttons & MbHelp) {
        QPushButton* helpButton = box.addButton(QMessageBox::Help);
        // Detached from the button box: a click there would close the box.
        QObject::disconnect(helpButton, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(helpButton, &QAbstractButton::clicked, &box,
                         [&box] { box.requestHelp(); });
        // F1 then opens the same topic; in a box without Help it opens the topic of the
        // window the box belongs to (the program's F1 filter looks for this property).
        box.setProperty(prop::HelpContext, helpContext);
    }

    auto find = [&](MsgButton which) -> QAbstractButton* {
        for (const auto& [button, ours] : offered)
            if (ours == which)
                return button;
        return nullptr;
    };
    // The first button offered is the default; closing the box answers Cancel or No.
    if (!offered.empty()) {
        if (auto* push = qobject_cast<QPushButton*>(offered.front().first))
            box.setDefaultButton(push);
    }
    QAbstractButton* escape = find(MbCancel);
    if (!escape)
        escape = find(MbNo);
    if (!escape)
        escape = find(MbOk);
    if (escape)
        box.setEscapeButton(escape);

    box.exec();
    giveFocusBack(parent);

    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, ours] : offered)
        if (button == clicked)
            return ours;
    for (const auto& [button, ours] : offered)
        if (button == escape)
            return ours;
    return offered.empty() ? MbOk : offered.front().second;
}

std::optional<QString> QtFileChooser::openFile(QWidget* parent, const FileDialogOptions& options) {
    return runFileDialog(parent, options, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileChooser::saveFile(QWidget* parent, const FileDialogOptions& options) {
    return runFileDialog(parent, options, QFileDialog::AcceptSave);
}

void saveToChosenFile(FileChooser& chooser, MessageBoxes& boxes, QWidget* parent,
                      const FileDialogOptions& options, const FileWriter& write) {
    const auto path = chooser.saveFile(parent, options);
    if (!path)
        return;
    BoxMessageSink sink(boxes, parent);
    write(*path, sink);
}

void BoxMessageSink::failed(tcoder::FileFailure failure) {
    boxes_.show(parent_, tcoder::FailureText(failure), MsgIcon::Error, MbOk | MbHelp,
                tcoder::help::FileMessages);
}
