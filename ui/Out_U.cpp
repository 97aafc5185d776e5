/*
 * Shows a list of code lines with a quality text and saves both to a result file. The two widgets
 * are the only place this window keeps them: showCodes fills them and saving reads them back, the
 * list through codeLines, so the file gets what the window shows.
 */
#include "Out_U.h"

#include "Accessible.h"

#include "HelpContexts.h"
#include "ResultFile.h"
#include "ui_Out_U.h"

#include <QDir>
#include <QTextBlock>

TOut_form::TOut_form(Services& services, QWidget* parent)
    : Form(parent,
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
               Qt::WindowContextHelpButtonHint,
           tcoder::help::ResultWindow),
      ui(std::make_unique<Ui::TOut_form>()), services_(services) {
    ui->setupUi(this);
    finishForm();
    setFirstFocus(ui->BBClose);
    caretWhileReaderListens(ui->Memo1);

    connect(ui->BBSave, &QPushButton::clicked, this, &TOut_form::Button2Click);
    connect(ui->BBClose, &QPushButton::clicked, this, &TOut_form::Button1Click);
    connect(ui->SBHelp, &QToolButton::clicked, this, &TOut_form::SBHelpClick);
}

TOut_form::~TOut_form() = default;

void TOut_form::showCodes(const QStringList& lines, const QString& qualityText) {
    // The list opens at state 1, the figure at its first digit.
    ui->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    ui->K1->setText(qualityText);
    // setText leaves the caret at the end, which would scroll a long figure to its tail; false
    // moves the caret without selecting text.
    ui->K1->home(false);
}

QStringList TOut_form::codeLines() const {
    QStringList lines;
    const QTextDocument* doc = ui->Memo1->document();
    // An empty document still has one block, so without this test an empty list would come back as
    // one empty line.
    if (doc->isEmpty())
        return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void TOut_form::Button1Click() {
    close();
}

void TOut_form::Button2Click() {
    const FileDialogOptions options{QStringLiteral("sdSavRes"),
                                    QStringLiteral("Файлы ррезультатов *.txt|*.txt"),
                                    QStringLiteral("txt"), QDir::currentPath()};
    saveToChosenFile(services_.chooser, services_.boxes, this, options,
                     [this](const QString& path, tcoder::MessageSink& sink) {
                         // Both texts are read when this callback runs, not when it is built.
                         tcoder::WriteResultFile(path, ui->K1->text(), codeLines(), sink);
                     });
}

void TOut_form::SBHelpClick() {
    services_.help.showTopic(this, tcoder::help::ResultWindow);
}
