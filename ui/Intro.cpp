#include "Intro.h"

#include "HelpContexts.h"
#include "InstallDir.h"
#include "Look.h"
#include "Picture.h"
#include "ui_Intro.h"

#include <QKeyEvent>
#include <QMouseEvent>

TForm2::TForm2(Services& services, QWidget* parent)
    : Form(parent, {}, tcoder::help::StartWindow), ui(std::make_unique<Ui::TForm2>()),
      services_(services) {
    ui->setupUi(this);
    finishForm();
    setFixedSize(262, 170);

    setPicture(ui->Image1, QStringLiteral(":/pictures/intro-bg.svg"));

    using look::Face;
    const QColor white(0xff, 0xff, 0xff), teal(0x00, 0x80, 0x80), aqua(0x00, 0xff, 0xff),
        lime(0x00, 0xff, 0x00), red(0xff, 0x00, 0x00);
    look::style(ui->Label1, look::font(Face::Sans, 19, true), white);
    look::style(ui->Label2, look::font(Face::Sans, 16, true), white);
    look::style(ui->Label3, look::font(Face::Sans, 16, true), white);
    QFont black = look::font(Face::Sans, 16, true);
    black.setWeight(QFont::Black);
    look::style(ui->Label4, black, teal);
    look::style(ui->Label5, look::font(Face::Sans, 12, true), aqua);
    look::style(ui->Label6, look::font(Face::Sans, 12, true), aqua);
    look::style(ui->LbOk, look::font(Face::Signs, 16, true, true), lime);
    look::style(ui->Label7, look::font(Face::Signs, 16, true, true), red);
    look::style(ui->LbCancel, look::font(Face::Sans, 16, true, true), red);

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
    return Form::eventFilter(watched, event);
}
