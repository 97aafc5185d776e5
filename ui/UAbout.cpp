#include "UAbout.h"

#include "HelpContexts.h"
#include "ui_UAbout.h"

#include <QMouseEvent>

TF_Creators::TF_Creators(Services&, QWidget* parent)
    : Form(parent, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           tcoder::help::AuthorsWindow),
      ui(std::make_unique<Ui::TF_Creators>()) {
    ui->setupUi(this);
    finishForm();
    setPlace(Place::OnScreen);
    ui->Image2->installEventFilter(this);
}

TF_Creators::~TF_Creators() = default;

void TF_Creators::Image2Click() {
    close();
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
