#include "Dialogs.h"

#include "HelpRequests.h"
#include "Properties.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    if (dialog.exec() != QDialog::Accepted)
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

void BoxMessageSink::error(const QString& text, int helpContext) {
    boxes_.show(parent_, text, MsgIcon::Error, MbOk | MbHelp, helpContext);
}
