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
    // Each time the editor opens: the grid from WorkTable, the last row current.
    void FormActivate();
    // Refills the grid from WorkTable and puts the current row into the spin edits.
    void mpRefreshStrGr();
    // Empties the grid down to its seven blank data rows.
    void mpClrCells();
    // Rewrites one grid row from WorkTable.
    void mpRfrshLine(int row);
    // Before the current row moves (or is clicked again): stores the spin values, loads the target.
    void SGDataSelectCell(int targetRow);
    // The from-state spin edit changed: a value above 32 becomes 32.
    void SpinEdit1Change();
    // The to-state spin edit changed: a value above 32 becomes 32.
    void SpinEdit2Change();
    // The weight spin edit changed: a value above 32 becomes 32.
    void SpinEdit3Change();
    // "След.": the next row.
    void NextClick();
    // "Пред.": the previous row.
    void PrevClick();
    // "Добавить": appends the spin values as a new row (up to 1000 rows).
    void ADDClick();
    // "Удалить": removes the current row.
    void DelClick();
    // "Очистисть": empties the table after a confirmation.
    void BBClAllClick();
    // "OK": hands WorkTable back to the main window as the table.
    void OKClick();
    // "Отмена": closes the editor, the table left as it was.
    void CancelClick();

private:
    void loadRow(); // steps that follow a row change whether or not anything was stored
    static void capAt32(SpinEdit* edit);
    void updateAdd();

    Services& services_;
    std::unique_ptr<Ui::TIn_form> ui;
};
