#include "Out_U.h"

#include "HelpContexts.h"
#include "Picture.h"
#include "ResultFile.h"
#include "ui_Out_U.h"

#include <QDir>
#include <QScrollBar>
#include <QTextBlock>

namespace {

void setColours(QWidget* w, const QColor& text, const QColor& base) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    if (base.isValid()) {
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Window, base);
    }
    w->setPalette(p);
}

QFont bold(QFont f, int pixels = 0) {
    f.setBold(true);
    if (pixels > 0)
        f.setPixelSize(pixels);
    return f;
}

} // namespace

TOut_form::TOut_form(Services& services, QWidget* parent)
    : Form(parent,
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
               Qt::WindowContextHelpButtonHint,
           tcoder::help::ResultWindow),
      ui(std::make_unique<Ui::TOut_form>()), services_(services) {
    ui->setupUi(this);
    finishForm();
    setFixedSize(217, 385);
    setFirstFocus(ui->BBClose);

    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    setPicture(ui->Image1, QStringLiteral(":/pictures/out-bg.svg"));

    const QColor silver(0xc0, 0xc0, 0xc0);
    ui->Label1->setFont(bold(ui->Label1->font(), 16));
    setColours(ui->Label1, silver, {});
    QFont narrow = bold(ui->Label2->font(), 12);
    narrow.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
                        QStringLiteral("DejaVu Sans")});
    ui->Label2->setFont(narrow);
    ui->Label2->adjustSize();
    setColours(ui->Label2, silver, {});
    // Codes line up, and a blank code's underscores read as such, in a fixed-width face.
    QFont codes = ui->Memo1->font();
    codes.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
    codes.setPixelSize(13);
    ui->Memo1->setFont(codes);
    // White on the window's own black, so the figures stand out on the dark picture.
    setColours(ui->Memo1, Qt::white, Qt::black);
    // A dark scroll bar, in keeping with the window.
    QPalette bar = ui->Memo1->verticalScrollBar()->palette();
    bar.setColor(QPalette::Window, QColor(0x0d, 0x20, 0x36));
    bar.setColor(QPalette::Base, QColor(0x0d, 0x20, 0x36));
    bar.setColor(QPalette::Button, QColor(0x2c, 0x5d, 0x82));
    bar.setColor(QPalette::Light, QColor(0x3a, 0x78, 0xa3));
    bar.setColor(QPalette::Dark, QColor(0x08, 0x15, 0x27));
    bar.setColor(QPalette::ButtonText, QColor(0xc0, 0xc0, 0xc0));
    ui->Memo1->verticalScrollBar()->setPalette(bar);
    setColours(ui->K1, Qt::white, Qt::black);

    for (QPushButton* b : {ui->BBSave, ui->BBClose}) {
        b->setFont(bold(b->font()));
        // The picture stands right of the caption.
        b->setLayoutDirection(Qt::RightToLeft);
    }
    ui->BBSave->setIcon(glyph(QStringLiteral("save")));
    ui->BBClose->setIcon(glyph(QStringLiteral("close")));
    ui->SBHelp->setIcon(glyph(QStringLiteral("help")));
    ui->SBHelp->setAutoRaise(true);

    connect(ui->BBSave, &QPushButton::clicked, this, &TOut_form::Button2Click);
    connect(ui->BBClose, &QPushButton::clicked, this, &TOut_form::Button1Click);
    connect(ui->SBHelp, &QToolButton::clicked, this, &TOut_form::SBHelpClick);
}

TOut_form::~TOut_form() = default;

void TOut_form::showCodes(const QStringList& lines, const QString& qualityText) {
    // The list opens at state 1, the figure at its first digit.
    ui->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    ui->K1->setText(qualityText);
    ui->K1->home(false);
}

QStringList TOut_form::codeLines() const {
    QStringList lines;
    const QTextDocument* doc = ui->Memo1->document();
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
                                    QStringLiteral("Файлы ррезультатов *.txt (*.txt)"),
                                    QStringLiteral("txt"), QDir::currentPath()};
    const auto path = services_.chooser.saveFile(this, options);
    if (!path)
        return;
    BoxMessageSink sink(services_.boxes, this);
    tcoder::WriteResultFile(*path, ui->K1->text(), codeLines(), sink);
}

void TOut_form::SBHelpClick() {
    services_.help.showTopic(this, tcoder::help::ResultWindow);
}
