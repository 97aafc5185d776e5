#include "Intro.h"

#include "InstallDir.h"
#include "Picture.h"
#include "ui_Intro.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

QFont labelFont(const QStringList& families, int pixels, bool underline = false) {
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixels);
    f.setBold(true);
    f.setUnderline(underline);
    return f;
}

void colour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

} // namespace

TForm2::TForm2(Services& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TForm2>()), services_(services) {
    ui->setupUi(this);
    setFixedSize(262, 170);
    setProperty("helpContext", 10);
    setWindowIcon(QIcon(QStringLiteral(":/part2/tcoder.svg")));

    setPicture(ui->Image1, QStringLiteral(":/part2/intro-bg.svg"));

    const QStringList sans{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                           QStringLiteral("DejaVu Sans")};
    const QStringList arial{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans")};
    // The two signs need a font that has them.
    const QStringList signs{QStringLiteral("DejaVu Sans")};

    ui->Label1->setFont(labelFont(sans, 19));
    ui->Label2->setFont(labelFont(sans, 16));
    ui->Label3->setFont(labelFont(sans, 16));
    QFont black = labelFont({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"),
                             QStringLiteral("DejaVu Sans")},
                            16);
    black.setWeight(QFont::Black);
    ui->Label4->setFont(black);
    ui->Label5->setFont(labelFont(arial, 12));
    ui->Label6->setFont(labelFont(arial, 12));
    ui->LbOk->setFont(labelFont(signs, 16, true));
    ui->Label7->setFont(labelFont(signs, 16, true));
    ui->LbCancel->setFont(labelFont(sans, 16, true));

    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3})
        colour(l, Qt::white);
    colour(ui->Label4, QColor(0x00, 0x80, 0x80));
    colour(ui->Label5, QColor(0x00, 0xff, 0xff));
    colour(ui->Label6, QColor(0x00, 0xff, 0xff));
    colour(ui->LbOk, QColor(0x00, 0xff, 0x00));
    colour(ui->Label7, QColor(0xff, 0x00, 0x00));
    colour(ui->LbCancel, QColor(0xff, 0x00, 0x00));

    // The six text labels take the size of their texts.
    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        l->adjustSize();
    // Centred on the place it was laid out for.
    ui->Label1->move(96 + (80 - ui->Label1->width()) / 2, 4);

    for (QLabel* l : {ui->LbOk, ui->Label7, ui->LbCancel})
        l->installEventFilter(this);

    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    services_.help.setHelpFile(HelpFileIn(ReadInstallDir()));
}

void TForm2::Button1Click() {
    hide();
    if (mainWindow_)
        mainWindow_->exec();
    done(QDialog::Accepted);
}

void TForm2::LbCancelClick() {
    done(QDialog::Rejected);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label &&
            label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            if (label == ui->LbOk)
                Button1Click();
            else
                LbCancelClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // The labels are the only way on or out: Esc does not close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
