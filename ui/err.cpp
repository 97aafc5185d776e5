#include "err.h"

#include "Accessible.h"

#include "HelpContexts.h"
#include "RunMessages.h"
#include "TableFile.h"
#include "ui_err.h"

#include <QDir>

TError_form::TError_form(Services& services, QWidget* parent)
    : Form(parent, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           tcoder::help::EncodingErrorWindow),
      ui(std::make_unique<Ui::TError_form>()), services_(services) {
    ui->setupUi(this);
    finishForm();
    setFirstFocus(ui->BBOkey);
    ui->Memo1->setPlainText(QString::fromUtf8(tcoder::text::UncodedNotice));
    caretWhileReaderListens(ui->Memo1);
    // No label stands by the message: a screen reader names it after the window, and reads
    // it with the window when it opens.
    ui->Memo1->setAccessibleName(windowTitle());
    setAccessibleDescription(ui->Memo1->toPlainText().simplified());

    connect(ui->BBOkey, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BBSavErr, &QPushButton::clicked, this, &TError_form::Button2Click);
    connect(ui->SBHelp, &QToolButton::clicked, this, &TError_form::SBHelpClick);
}

TError_form::~TError_form() = default;

void TError_form::Button2Click() {
    const FileDialogOptions options{QStringLiteral("sdErrSv"),
                                    QStringLiteral("Таблицы состояния переходов |*.prs"),
                                    QStringLiteral("prs"), QDir::currentPath()};
    // During a run WorkTable holds the table as it was before the run reordered Table.
    saveToChosenFile(services_.chooser, services_.boxes, this, options,
                     [&s = services_.store](const QString& path, tcoder::MessageSink& sink) {
                         tcoder::WriteTableFile(path, s.EdCount, s.StateCount, s.WorkTable, sink);
                     });
}

void TError_form::SBHelpClick() {
    services_.help.showTopic(this, tcoder::help::EncodingErrorWindow);
}
