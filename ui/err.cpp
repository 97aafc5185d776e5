#include "err.h"

#include "HelpContexts.h"
#include "Messages.h"
#include "Picture.h"
#include "TableFile.h"
#include "ui_err.h"

#include <QDir>

TError_form::TError_form(Services& services, QWidget* parent)
    : Form(parent, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           tcoder::help::EncodingErrorWindow),
      ui(std::make_unique<Ui::TError_form>()), services_(services) {
    ui->setupUi(this);
    finishForm();
    setFixedSize(341, 148);
    setFirstFocus(ui->BBOkey);

    // The system's active-border grey.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xb4, 0xb4, 0xb4));
    setPalette(p);
    setAutoFillBackground(true);
    setPicture(ui->Image1, QStringLiteral(":/pictures/err-bg.svg"));

    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, QColor(0xff, 0x00, 0x00));
    memo.setColor(QPalette::Text, Qt::white);
    ui->Memo1->setPalette(memo);
    QFont f = ui->Memo1->font();
    f.setFamilies({QStringLiteral("Liberation Sans Narrow"),
                   QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(12);
    ui->Memo1->setFont(f);
    ui->Memo1->document()->setDocumentMargin(2);
    ui->Memo1->setPlainText(tcoder::text::UncodedNotice);

    QFont b = ui->BBOkey->font();
    b.setBold(true);
    ui->BBOkey->setFont(b);
    ui->BBSavErr->setFont(b);
    QPalette red = ui->BBSavErr->palette();
    red.setColor(QPalette::ButtonText, QColor(0xff, 0x00, 0x00));
    ui->BBSavErr->setPalette(red);
    ui->BBOkey->setIcon(glyph(QStringLiteral("ok")));
    ui->BBSavErr->setIcon(glyph(QStringLiteral("save-red")));
    ui->SBHelp->setIcon(glyph(QStringLiteral("help")));
    ui->SBHelp->setAutoRaise(true);

    connect(ui->BBOkey, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BBSavErr, &QPushButton::clicked, this, &TError_form::Button2Click);
    connect(ui->SBHelp, &QToolButton::clicked, this, &TError_form::SBHelpClick);
}

TError_form::~TError_form() = default;

void TError_form::Button2Click() {
    const FileDialogOptions options{QStringLiteral("sdErrSv"),
                                    QStringLiteral("Таблицы состояния переходов  (*.prs)"),
                                    QStringLiteral("prs"), QDir::currentPath()};
    const auto path = services_.chooser.saveFile(this, options);
    if (!path)
        return;
    // During a run WorkTable holds the table as it was before the run reordered Table.
    tcoder::Store& s = services_.store;
    BoxMessageSink sink(services_.boxes, this);
    tcoder::WriteTableFile(*path, s.EdCount, s.StateCount, s.WorkTable, sink);
}

void TError_form::SBHelpClick() {
    services_.help.showTopic(this, tcoder::help::EncodingErrorWindow);
}
