#include "UAbout.h"

#include "HelpContexts.h"
#include "Picture.h"
#include "ui_UAbout.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

TF_Creators::TF_Creators(Services&, QWidget* parent)
    : Form(parent, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           tcoder::help::AuthorsWindow),
      ui(std::make_unique<Ui::TF_Creators>()) {
    ui->setupUi(this);
    finishForm();
    setFixedSize(298, 247);

    setPicture(ui->Image1, QStringLiteral(":/pictures/about-bg.svg"));
    setPicture(ui->ImgAuthor1, QStringLiteral(":/pictures/author1.svg"));
    setPicture(ui->ImgAuthor2, QStringLiteral(":/pictures/author2.svg"));
    setPicture(ui->Image3, QStringLiteral(":/pictures/plaque1.svg"));
    setPicture(ui->Image4, QStringLiteral(":/pictures/plaque2.svg"));
    setPicture(ui->Image2, QStringLiteral(":/pictures/bravo.svg"));
    ui->Image2->setAttribute(Qt::WA_TranslucentBackground);
    ui->Image2->installEventFilter(this);
}

TF_Creators::~TF_Creators() = default;

void TF_Creators::Image2Click() {
    close();
}

void TF_Creators::showEvent(QShowEvent* event) {
    if (QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Form::showEvent(event);
}

bool TF_Creators::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Image2 && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            ui->Image2->rect().contains(mouse->position().toPoint())) {
            Image2Click();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}
