/*
 * Shows a window of pictures that closes when one of them is clicked.
 */
#include "UAbout.h"

#include "HelpContexts.h"
#include "ui_UAbout.h"

TF_Creators::TF_Creators(Services&, QWidget* parent)
    : Form(parent, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
           tcoder::help::AuthorsWindow),
      ui(std::make_unique<Ui::TF_Creators>()) {
    ui->setupUi(this);
    finishForm();
    setPlace(Place::OnScreen);
    setFirstFocus(ui->Image2);
    // The pictures say who made what; a screen reader reads their names with the window.
    QStringList pictures;
    // The names are joined in this order, so "A" and "B" are read as "A. B". The loop must follow
    // setupUi, which creates the labels.
    for (QLabel* l : {ui->Image3, ui->ImgAuthor1, ui->Image4, ui->ImgAuthor2})
        pictures << l->accessibleName();
    setAccessibleDescription(pictures.join(QStringLiteral(". ")));
    connect(ui->Image2, &ClickLabel::clicked, this, &TF_Creators::Image2Click);
}

TF_Creators::~TF_Creators() = default;

void TF_Creators::Image2Click() {
    close();
}
