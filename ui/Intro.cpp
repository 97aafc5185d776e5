#include "Intro.h"

#include "HelpContexts.h"
#include "ui_Intro.h"

TForm2::TForm2(Services&, QWidget* parent)
    : Form(parent, {}, tcoder::help::StartWindow), ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    finishForm();
    setPlace(Place::At, QPoint(259, 182));
    // The six text labels take the size of their texts.
    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        l->adjustSize();
    // Centred on the place it was laid out for.
    ui->Label1->move(96 + (80 - ui->Label1->width()) / 2, 4);

    // A screen reader reads the title with the window.
    QStringList title;
    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        title << l->text().trimmed();
    setAccessibleDescription(title.join(QLatin1Char(' ')));

    // The keys reach the way on first; the sign beside "Отмена" does what the word does.
    setFirstFocus(ui->LbOk);
    ui->Label7->setAccessibleName(ui->LbCancel->text());
    connect(ui->LbOk, &ClickLabel::clicked, this, &TForm2::Button1Click);
    connect(ui->Label7, &ClickLabel::clicked, this, &TForm2::LbCancelClick);
    connect(ui->LbCancel, &ClickLabel::clicked, this, &TForm2::LbCancelClick);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click() {
    hide();
    if (mainWindow_)
        mainWindow_->exec();
    done(QDialog::Accepted);
}

void TForm2::LbCancelClick() {
    done(QDialog::Rejected);
}
