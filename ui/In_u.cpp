/*
 * Edits a list of transitions in a grid, with three spin edits holding the values of the current
 * row. Work happens on the store's WorkTable, EdCount and CurRow, with rows counted from 1 because
 * grid row 0 is the header; OKClick alone copies the result to Table. WorkTable must already hold
 * a copy of Table when the editor opens, since FormActivate sets only the counts. Moving to
 * another row goes through SGDataSelectCell, which stores the spin values and loads the target,
 * while adding, deleting and clearing change the store first and then redraw through
 * mpRefreshStrGr.
 */
#include "In_u.h"

#include "HelpContexts.h"
#include "Math_1.h"
#include "Properties.h"
#include "Questions.h"
#include "ui_In_u.h"

#include <algorithm>
#include <climits>

TIn_form::TIn_form(Services& services, QWidget* parent)
    : Form(parent,
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
               Qt::WindowContextHelpButtonHint,
           tcoder::help::TableEditor),
      services_(services), ui(std::make_unique<Ui::TIn_form>()) {
    ui->setupUi(this);
    finishForm();
    // On the rows, so that a key pressed right after opening acts on the table, not on OK.
    setFirstFocus(ui->SGData);
    ui->bbHelp->setProperty(prop::HelpContext, tcoder::help::TableEditor);
    // The form compiler drops the CR of these two hints.
    ui->Prev->setToolTip(QStringLiteral("Перейти к предыдущей строке  \r\nтаблицы переходов"));
    ui->Next->setToolTip(QStringLiteral("Перейти к следующей строке  \r\nтаблицы переходов"));

    ui->SGData->setColumnWidths({60, 78, 73, 39});
    // A table view takes no name from the label above it.
    ui->SGData->setAccessibleName(ui->Label7->text());
    for (SpinEdit* e : {ui->SpinEdit1, ui->SpinEdit2, ui->SpinEdit3})
        e->setDecimalSeparator(services_.decimalSeparator);
    mpClrCells();

    connect(this, &Form::opening, this, &TIn_form::FormActivate);
    // GridReady stays false until FormActivate has refilled the grid, so a row change before that
    // stores nothing.
    connect(ui->SGData, &Grid::rowChanging, this, &TIn_form::SGDataSelectCell);
    connect(ui->SpinEdit1, &SpinEdit::changed, this, &TIn_form::SpinEdit1Change);
    connect(ui->SpinEdit2, &SpinEdit::changed, this, &TIn_form::SpinEdit2Change);
    connect(ui->SpinEdit3, &SpinEdit::changed, this, &TIn_form::SpinEdit3Change);
    connect(ui->Next, &QPushButton::clicked, this, &TIn_form::NextClick);
    connect(ui->Prev, &QPushButton::clicked, this, &TIn_form::PrevClick);
    connect(ui->BBAdd, &QPushButton::clicked, this, &TIn_form::ADDClick);
    connect(ui->BBDel, &QPushButton::clicked, this, &TIn_form::DelClick);
    connect(ui->BBClAll, &QToolButton::clicked, this, &TIn_form::BBClAllClick);
    connect(ui->OK, &QPushButton::clicked, this, &TIn_form::OKClick);
    connect(ui->Cancel, &QPushButton::clicked, this, &TIn_form::CancelClick);
    connect(ui->bbHelp, &QPushButton::clicked, this,
            [this] { services_.help.showTopic(this, tcoder::help::TableEditor); });
}

// Defined here because the unique_ptr needs the complete Ui::TIn_form to delete it, and the header
// only declares that class.
TIn_form::~TIn_form() = default;

void TIn_form::FormActivate() {
    tcoder::Store& s = services_.store;
    ui->SGData->setHeader({QStringLiteral("Строка"), QStringLiteral("Нач.сост"),
                           QStringLiteral("Кон.сост"), QStringLiteral("Вес")});
    // With 5 rows the editor opens on row 5; with none CurRow is 0, meaning no current row.
    s.EdCount = s.RowCount;
    s.CurRow = s.RowCount;
    ui->BBDel->setEnabled(s.EdCount > 0);
    mpRefreshStrGr();
}

void TIn_form::mpClrCells() {
    ui->SGData->setRowCount(8);
    for (int r = 1; r <= 7; ++r)
        for (int c = 0; c < 4; ++c)
            ui->SGData->setCell(r, c, QString());
}

void TIn_form::mpRefreshStrGr() {
    tcoder::Store& s = services_.store;
    // Moving the grid's current row below can call SGDataSelectCell; with the flag still true it
    // would write the old spin values over the row CurRow now names, for instance after a
    // deletion.
    GridReady = false;
    mpClrCells();
    ui->EdSTR->setText(QString::number(s.CurRow));
    // The clamp keeps the indexes below within WorkTable; with no rows the seven blank ones stay
    // on show.
    const int32_t rows = std::clamp(s.EdCount, 0, tcoder::MaxRows);
    if (rows > 0)
        ui->SGData->setRowCount(rows + 1);
    for (int32_t r = 1; r <= rows; ++r) {
        const tcoder::TTransition& t = s.WorkTable[r];
        ui->SGData->setCell(r, 0, QString::number(r));
        ui->SGData->setCell(r, 1, QString::number(t.FromState));
        ui->SGData->setCell(r, 2, QString::number(t.ToState));
        ui->SGData->setCell(r, 3, QString::number(t.Weight));
    }
    // Row 0 is the header, so a CurRow of 0 selects the first blank row instead.
    ui->SGData->setCurrentRow(s.CurRow >= 1 ? s.CurRow : 1);
    loadRow();
    updateAdd();
    GridReady = true;
}

void TIn_form::mpRfrshLine(int row) {
    const tcoder::TTransition& t = services_.store.WorkTable[row];
    ui->SGData->setCell(row, 1, QString::number(t.FromState));
    ui->SGData->setCell(row, 2, QString::number(t.ToState));
    ui->SGData->setCell(row, 3, QString::number(t.Weight));
    ui->SGData->viewport()->update();
}

void TIn_form::SGDataSelectCell(int targetRow) {
    tcoder::Store& s = services_.store;
    // Moving from row 2 to row 5 stores the spin values in WorkTable[2], sets CurRow to 5 and then
    // loads WorkTable[5]; loading first would lose what was entered for row 2. A CurRow of 0 has
    // no row to store to.
    if (GridReady && s.CurRow >= 1 && s.CurRow <= tcoder::MaxRows) {
        tcoder::TTransition& t = s.WorkTable[s.CurRow];
        t.FromState = ui->SpinEdit1->readValue();
        t.ToState = ui->SpinEdit2->readValue();
        t.Weight = ui->SpinEdit3->readValue();
        mpRfrshLine(s.CurRow);
    }
    if (GridReady)
        s.CurRow = targetRow;
    loadRow();
}

void TIn_form::loadRow() {
    tcoder::Store& s = services_.store;
    // In an empty table CurRow is 0: the spin edits keep their last values, and both buttons go
    // off because 0 > 1 and 0 < 0 are false.
    if (s.CurRow >= 1 && s.CurRow <= tcoder::MaxRows) {
        const tcoder::TTransition t = s.WorkTable[s.CurRow];
        ui->SpinEdit1->writeValue(t.FromState);
        ui->SpinEdit2->writeValue(t.ToState);
        ui->SpinEdit3->writeValue(t.Weight);
    }
    ui->Prev->setEnabled(s.CurRow > 1);
    ui->Next->setEnabled(s.CurRow < s.EdCount);
    ui->EdSTR->setText(QString::number(s.CurRow));
}

void TIn_form::updateAdd() {
    ui->BBAdd->setEnabled(services_.store.EdCount < tcoder::MaxRows);
}

// No value above 32 can be entered, a weight's neither, whatever the spin edit's bounds.
void TIn_form::capAt32(SpinEdit* edit) {
    // An entry of 40 becomes 32; should that write signal another change, the second call finds 32
    // and stops.
    if (edit->readValue() > 32)
        edit->writeValue(32);
}

void TIn_form::SpinEdit1Change() {
    capAt32(ui->SpinEdit1);
}

void TIn_form::SpinEdit2Change() {
    capAt32(ui->SpinEdit2);
}

void TIn_form::SpinEdit3Change() {
    capAt32(ui->SpinEdit3);
}

void TIn_form::NextClick() {
    // CurRow is not set here: the grid's rowChanging signal runs SGDataSelectCell, which stores
    // the row being left and moves CurRow, so the field is filled afterwards.
    ui->SGData->setCurrentRow(ui->SGData->currentRow() + 1);
    ui->EdSTR->setText(QString::number(services_.store.CurRow));
}

void TIn_form::PrevClick() {
    ui->SGData->setCurrentRow(ui->SGData->currentRow() - 1);
    ui->EdSTR->setText(QString::number(services_.store.CurRow));
}

void TIn_form::ADDClick() {
    tcoder::Store& s = services_.store;
    if (s.EdCount >= tcoder::MaxRows)
        return; // the table is full; the button is disabled then
    s.EdCount = std::max(s.EdCount, 0) + 1;
    // The spin values go to the new row only; the row that was current keeps what WorkTable last
    // held for it, because the refill stores nothing.
    s.WorkTable[s.EdCount] = {ui->SpinEdit1->readValue(), ui->SpinEdit2->readValue(),
                              ui->SpinEdit3->readValue()};
    s.CurRow = s.EdCount;
    mpRefreshStrGr();
    ui->BBDel->setEnabled(true);
}

void TIn_form::DelClick() {
    tcoder::Store& s = services_.store;
    if (s.EdCount < 1)
        return;
    // Closes the gap: deleting row 2 of 4 copies row 3 to 2 and row 4 to 3. Deleting the last row
    // copies nothing, as lowering EdCount is enough to drop it.
    for (int32_t i = std::max(s.CurRow, 1); i <= s.EdCount - 1; ++i)
        s.WorkTable[i] = s.WorkTable[i + 1];
    s.EdCount -= 1;
    // The row before the deleted one becomes current; after deleting row 1 CurRow stays 1, now
    // naming the row that moved up.
    if (s.CurRow != 1)
        s.CurRow -= 1;
    if (s.EdCount == 0)
        ui->BBDel->setEnabled(false);
    mpRefreshStrGr();
}

void TIn_form::BBClAllClick() {
    if (services_.boxes.show(this, tcoder::text::ClearAllWarning, MsgIcon::Warning, MbOk | MbCancel,
                             tcoder::help::NoTopic) != MbOk)
        return;
    tcoder::Store& s = services_.store;
    // Only the counts are reset; old entries stay in WorkTable beyond EdCount until new rows
    // overwrite them.
    s.EdCount = 0;
    ui->BBDel->setEnabled(false);
    ui->Prev->setEnabled(false);
    ui->Next->setEnabled(false);
    s.CurRow = 0;
    mpRefreshStrGr();
}

void TIn_form::OKClick() {
    tcoder::Store& s = services_.store;
    const int32_t rows = std::clamp(s.EdCount, 0, tcoder::MaxRows);
    // Becomes the highest state number used on either side: rows 1 to 2 and 2 to 5 give a
    // StateCount of 5.
    int32_t states = INT32_MIN;
    for (int32_t r = 1; r <= rows; ++r) {
        const tcoder::TTransition& t = s.WorkTable[r];
        s.Table[r] = t;
        states = std::max({states, t.FromState, t.ToState});
    }
    s.RowCount = rows;
    s.StateCount = states;
    s.CodeLen = tcoder::CodeLenFor(states);
    // Without rows the maximum is still INT32_MIN, so both counts are replaced by 0.
    if (rows == 0) {
        s.StateCount = 0;
        s.CodeLen = 0;
    }
    // Must come last: accepting makes the main window redraw from Table and the counts set above.
    accept(); // the main window shows the table it gets back
}

void TIn_form::CancelClick() {
    // Edits left in WorkTable do no harm, as TMain_form::Button1Click copies Table over it before
    // the next opening.
    reject();
}
