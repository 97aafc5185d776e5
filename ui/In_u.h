// The table editor: a grid of the rows of WorkTable and three spin edits for the current row.
#pragma once

#include "Form.h"
#include "Services.h"

#include <memory>

namespace Ui {
class TIn_form;
}
class SpinEdit;

class TIn_form : public Form {
    Q_OBJECT

public:
    explicit TIn_form(Services& services, QWidget* parent = nullptr);
    ~TIn_form() override;

    // False while the grid is being refilled; row changes then store nothing.
    bool GridReady = false;

public slots:
    void FormActivate();
    void mpRefreshStrGr();
    void mpClrCells();
    void mpRfrshLine(int row);
    void SGDataSelectCell(int targetRow);
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void NextClick();
    void PrevClick();
    void ADDClick();
    void DelClick();
    void BBClAllClick();
    void OKClick();
    void CancelClick();

private:
    void loadRow(); // steps that follow a row change whether or not anything was stored
    static void capAt32(SpinEdit* edit);
    void updateAdd();

    Services& services_;
    std::unique_ptr<Ui::TIn_form> ui;
};
