// The table editor driven by object name: the spin edits, the grid's row-change rules,
// Add/Delete/Clear, OK's recount, the keys, and the layout.
#include "Grid.h"
#include "In_u.h"
#include "Main.h"
#include "ModalAnswerer.h"
#include "Properties.h"
#include "Recorders.h"
#include "SpinEdit.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using tcoder::TTransition;

// QTest::addColumn and QFETCH carry cells as QVariant, so the element type must be known to the
// meta-type system; okRecounts_data uses whole tables as cells.
Q_DECLARE_METATYPE(std::vector<TTransition>)

class TstInU : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around each data row as well as around each plain test, so one
    // row's edits can't leak into the next. A test that needs state to survive a reopen has to do
    // both steps in the same body.
    void init();
    void cleanup();

    void spinEditTyping_data();
    void spinEditTyping();
    void spinEditAnnouncesEveryTextChange();
    void openEmptyThenAdd();
    void navigationEnabling();
    void storeOnRowChangeOnly();
    void valuesFromFileAreClamped();
    void blankRowOfEmptyTable();
    void currentRowStaysSelected();
    void rowsScrollWhole_data();
    void rowsScrollWhole();
    void deleteRow_data();
    void deleteRow();
    void clearAll_data();
    void clearAll();
    void okRecounts_data();
    void okRecounts();
    void addStopsAtCapacity();
    void keysAndCancel();
    void reopenMakesLastRowCurrent();
    void helpButton();
    void layoutAndTexts();

private:
    // ts holds the store and the services that both forms are built from, so it has to be created
    // first and outlive them.
    std::unique_ptr<TestServices> ts;
    std::unique_ptr<TMain_form> main;
    std::unique_ptr<TIn_form> editor;

    tcoder::Store& store() { return ts->store; }
    // Opens the editor on rows as the main window would (Table copied into WorkTable).
    void open(const std::vector<TTransition>& rows);
    // n is 1 for the from-state, 2 for the to-state and 3 for the weight. findChild returns null
    // when the name doesn't exist, so a renamed control shows up as a crash at the first use.
    SpinEdit* spin(int n) {
        return editor->findChild<SpinEdit*>(QStringLiteral("SpinEdit%1").arg(n));
    }
    Grid* grid() { return named<Grid>(editor.get(), "SGData"); }
    QString edStr() { return named<QLineEdit>(editor.get(), "EdSTR")->text(); }
    bool enabled(const char* name) { return named<QWidget>(editor.get(), name)->isEnabled(); }
    void click(const char* name) {
        QTest::mouseClick(named<QAbstractButton>(editor.get(), name), Qt::LeftButton);
    }
    // Rows are numbered from 1 here, as in the store and in Grid::cell, where row 0 is the header.
    void clickRow(int row);
    void type(int spinNo, const QString& text);
    void typeRow(int a, int b, int c);
    QStringList gridRow(int row);
};

void TstInU::init() {
    ts = std::make_unique<TestServices>();
    main = std::make_unique<TMain_form>(ts->services);
    editor = std::make_unique<TIn_form>(ts->services);
    // The main window gets a plain pointer; ownership stays with the fixture.
    main->setEditor(editor.get());
}

// Teardown runs in reverse order of init, so the store and services are still there while the
// forms are destroyed.
void TstInU::cleanup() {
    editor.reset();
    main.reset();
    ts.reset();
}

// Brings the editor up on a known table and leaves its last row current. setTable writes only the
// given rows, so slots beyond them keep what a test put there beforehand; blankRowOfEmptyTable and
// okRecounts depend on this. It can be called repeatedly in one test to reopen the same editor
// object.
void TstInU::open(const std::vector<TTransition>& rows) {
    setTable(store(), rows);
    store().WorkTable = store().Table;
    // show() does nothing on a visible widget, so hiding first guarantees that a real show takes
    // place.
    editor->hide();
    editor->show();
    editor->activateWindow();
    // Focus and key handling need an active window. A failed QVERIFY returns only from this
    // helper, so the calling test still runs on.
    QVERIFY(waitActive(editor.get()));
}

void TstInU::clickRow(int row) {
    Grid* g = grid();
    // The model counts rows from 0 without the header: clickRow(3) addresses model row 2. Column 1
    // is the first value column.
    const QModelIndex index = g->model()->index(row - 1, 1);
    // An item scrolled out of view has a rectangle outside the viewport, and a click at its centre
    // would miss it.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

// Replaces the whole text through real key events, so per-keystroke checks in the control take
// part. Focus stays in the edit afterwards, which means its focus-out correction hasn't run yet.
void TstInU::type(int spinNo, const QString& text) {
    SpinEdit* e = spin(spinNo);
    e->setFocus();
    e->selectAll();
    // keyClicks with an empty string sends no key at all, so clearing the field needs an explicit
    // Delete on the selection.
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, text);
}

// Moving on to the next edit takes focus from the previous one, so the first two values get their
// focus-out correction while the weight is still being edited. Nothing reaches WorkTable until a
// row change or Add.
void TstInU::typeRow(int a, int b, int c) {
    type(1, QString::number(a));
    type(2, QString::number(b));
    type(3, QString::number(c));
}

// Cell 0 is the row number and cells 1 to 3 are the values; a row not counted in EdCount has an
// empty cell 0.
QStringList TstInU::gridRow(int row) {
    QStringList cells;
    for (int c = 0; c < 4; ++c)
        cells << grid()->cell(row, c);
    return cells;
}

void TstInU::spinEditTyping_data() {
    QTest::addColumn<int>("spinNo");
    QTest::addColumn<int>("start");
    // A null string means no typing, while an empty one means that the field is cleared;
    // spinEditTyping tells them apart with isNull().
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("arrow"); // +1 Up, -1 Down, after typing
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("afterFocusOut");

    // Too large a number is cut while typing: after "4" the second key would make 40, and the text
    // turns into 32. Too small a number is left alone until focus leaves, as the rows with 0 and
    // -7 show.
    QTest::newRow("40 becomes 32 at once") << 1 << 5 << "40" << 0 << "32" << 32 << "32";
    // SpinEdit3 has a maximum of 999999 (see layoutAndTexts), so the 32 expected here doesn't come
    // from that bound. Raising the bound's value alone would not let larger weights be typed.
    QTest::newRow("weight 40 becomes 32 too") << 3 << 5 << "40" << 0 << "32" << 32 << "32";
    QTest::newRow("0 stays until focus leaves") << 2 << 5 << "0" << 0 << "0" << 0 << "1";
    QTest::newRow("-7 is raised on leaving") << 1 << 5 << "-7" << 0 << "-7" << -7 << "1";
    // Text that isn't a whole number reads as 1 but isn't rewritten on focus-out, unlike 0 or -7,
    // which are numbers below the range. The same holds for the lone sign and for "3,5".
    QTest::newRow("empty reads as 1") << 1 << 5 << "" << 0 << "" << 1 << "";
    QTest::newRow("lone sign reads as 1") << 1 << 5 << "-" << 0 << "-" << 1 << "-";
    QTest::newRow("decimal separator accepted") << 2 << 5 << "3,5" << 0 << "3,5" << 1 << "3,5";
    QTest::newRow("letters refused") << 1 << 5 << "x" << 0 << "5" << 5 << "5";
    QTest::newRow("up at the top stays") << 1 << 32 << QString() << 1 << "32" << 32 << "32";
    QTest::newRow("down at the bottom stays") << 3 << 1 << QString() << -1 << "1" << 1 << "1";
    // The step starts from the 0 in the text and gives 1; starting from the earlier 5 would give
    // 6.
    QTest::newRow("up steps from the text") << 1 << 5 << "0" << 1 << "1" << 1 << "1";
    QTest::newRow("down steps") << 2 << 7 << QString() << -1 << "6" << 6 << "6";
}

void TstInU::spinEditTyping() {
    QFETCH(int, spinNo);
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, arrow);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, afterFocusOut);

    open({});
    SpinEdit* e = spin(spinNo);
    // The start value is written before typing so that a refused key has something to leave
    // behind: "x" must keep the 5.
    e->writeValue(start);
    if (!typed.isNull())
        type(spinNo, typed);
    // Rows without typed text haven't focused the edit yet; the arrow key and the focus-out check
    // below both need it.
    e->setFocus();
    if (arrow)
        QTest::keyClick(e, arrow > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(e->text(), text);
    QCOMPARE(e->readValue(), value);

    // Moving focus to another control triggers the correction: 0 becomes 1 here, after the
    // comparison above has seen the uncorrected text.
    named<QWidget>(editor.get(), "OK")->setFocus();
    QVERIFY(!e->hasFocus());
    QCOMPARE(e->text(), afterFocusOut);
}

// The changed signal follows the text, not the number, so listeners hear about a rewrite that
// keeps the value. The edit stands alone here, without the editor's own handlers.
void TstInU::spinEditAnnouncesEveryTextChange() {
    SpinEdit e;
    e.setRange(1, 32);
    e.writeValue(3);
    QSignalSpy spy(&e, &SpinEdit::changed);

    e.writeValue(3); // same text: nothing to announce
    QCOMPARE(spy.count(), 0);
    e.writeValue(4);
    QCOMPARE(spy.count(), 1);
    // Only the final text is announced: one signal for 32, none for an intermediate 99.
    e.writeValue(99); // moved into the bounds
    QCOMPARE(e.text(), QStringLiteral("32"));
    QCOMPARE(spy.count(), 2);

    e.selectAll();
    // The first key replaces the selected 32 with "0" and the second makes "05", so the count goes
    // from 2 to 4.
    QTest::keyClicks(&e, "05"); // two typed changes; the value is 5 either way
    QCOMPARE(spy.count(), 4);
    e.writeValue(5); // only the text changes
    QCOMPARE(e.text(), QStringLiteral("5"));
    QCOMPARE(spy.count(), 5);
}

void TstInU::openEmptyThenAdd() {
    open({});
    typeRow(4, 5, 6);
    // The empty edit still has focus when the window hides, so this also checks that hiding
    // doesn't fill in a number.
    type(2, QString()); // unfinished text survives closing, too
    editor->hide();
    open({}); // the spin edits keep what they had
    // The count includes the header, so an empty table shows 7 blank rows.
    QCOMPARE(grid()->RowCount(), 8);
    for (int r = 1; r <= 7; ++r)
        QCOMPARE(gridRow(r), QStringList(4, QString()));
    QCOMPARE(edStr(), QStringLiteral("0"));
    QVERIFY(!enabled("BBDel"));
    QVERIFY(!enabled("Prev"));
    QVERIFY(!enabled("Next"));
    QCOMPARE(spin(1)->text(), QStringLiteral("4"));
    QCOMPARE(spin(2)->text(), QString());
    QCOMPARE(spin(3)->text(), QStringLiteral("6"));

    click("BBAdd");
    QCOMPARE(store().EdCount, 1);
    // The cleared SpinEdit2 reads as 1, which is why the new row is {4, 1, 6} although no 1 was
    // typed.
    QCOMPARE(store().WorkTable[1], (TTransition{4, 1, 6}));
    // The blank filler rows disappear with the first real row: header plus one.
    QCOMPARE(grid()->RowCount(), 2);
    QCOMPARE(gridRow(1), (QStringList{"1", "4", "1", "6"}));
    QCOMPARE(edStr(), QStringLiteral("1"));
    QVERIFY(enabled("BBDel"));
    QVERIFY(!enabled("Prev"));
    QVERIFY(!enabled("Next"));
}

// Prev and Next follow the current row: Prev is off on the first row and Next on the last. The
// rows are reached by mouse, button and keyboard in turn, since all three must move CurRow, the
// grid and the spin edits together.
void TstInU::navigationEnabling() {
    open({});
    typeRow(1, 2, 3);
    click("BBAdd");
    typeRow(2, 3, 4);
    click("BBAdd");
    typeRow(3, 1, 5);
    click("BBAdd");
    QCOMPARE(store().CurRow, 3);
    QCOMPARE(grid()->currentRow(), 3);
    QVERIFY(enabled("Prev"));
    QVERIFY(!enabled("Next"));

    // Leaving row 3 stores the spin edits into it; they still hold 3, 1, 5, so the table doesn't
    // change.
    clickRow(1);
    QCOMPARE(edStr(), QStringLiteral("1"));
    QVERIFY(!enabled("Prev"));
    QVERIFY(enabled("Next"));
    QCOMPARE(spin(1)->text(), QStringLiteral("1"));

    click("Next");
    QCOMPARE(store().CurRow, 2);
    QCOMPARE(edStr(), QStringLiteral("2"));
    QCOMPARE(grid()->currentRow(), 2);
    QCOMPARE(spin(3)->text(), QStringLiteral("4"));
    QVERIFY(enabled("Prev") && enabled("Next"));

    QTest::keyClick(grid(), Qt::Key_Down); // the keyboard moves the row as well
    QCOMPARE(store().CurRow, 3);
    QVERIFY(!enabled("Next"));
    click("Prev");
    QCOMPARE(store().CurRow, 2);
}

// Pins down when typed values are written to WorkTable: on a row change or a click on the current
// row, but not on OK or Add. Each part reopens or continues from the state left by the one before,
// so the order of the parts matters.
void TstInU::storeOnRowChangeOnly() {
    const std::vector<TTransition> rows{{1, 2, 5}, {2, 3, 3}, {3, 1, 1}};
    open(rows);

    // Typed values alone never reach the table: OK right after typing keeps the old row.
    typeRow(9, 9, 9);
    click("OK");
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    // The 9s were still only in the spin edits, so the third row comes back as {3, 1, 1}.
    QCOMPARE(store().Table[3], rows[2]);
    QCOMPARE(store().RowCount, 3);

    // Clicking the current row stores them.
    open(rows);
    typeRow(9, 8, 7);
    clickRow(3);
    QCOMPARE(store().WorkTable[3], (TTransition{9, 8, 7}));
    QCOMPARE(gridRow(3), (QStringList{"3", "9", "8", "7"}));
    QCOMPARE(store().CurRow, 3);

    // Leaving a row stores into the row left, then loads the new one.
    typeRow(4, 4, 4);
    // Store must come before load: the other way round, row 3 would receive row 2's values. Here
    // row 3 gets the 4s and the edits then show 2 and 3 from row 2.
    click("Prev");
    QCOMPARE(store().WorkTable[3], (TTransition{4, 4, 4}));
    QCOMPARE(store().WorkTable[2], rows[1]);
    QCOMPARE(spin(1)->text(), QStringLiteral("2"));
    QCOMPARE(spin(2)->text(), QStringLiteral("3"));

    // Add takes the spin edits as the new row and leaves the current one alone.
    typeRow(6, 6, 6);
    // Row 2 is current, yet the new row goes to the end as number 4, and becomes current.
    click("BBAdd");
    QCOMPARE(store().WorkTable[2], rows[1]);
    QCOMPARE(store().WorkTable[4], (TTransition{6, 6, 6}));
    QCOMPARE(store().CurRow, 4);
}

// Loading a row limits the values in the spin edits only, and leaving it writes the limited values
// back. Just visiting a row can therefore change it: {0, 3, 100} becomes {1, 3, 32} without any
// typing.
void TstInU::valuesFromFileAreClamped() {
    open({{0, 3, 100}, {1, 2, 1}});
    // The second row is current after opening, so this click is what loads the first row.
    clickRow(1);
    QCOMPARE(gridRow(1), (QStringList{"1", "0", "3", "100"}));
    QCOMPARE(spin(1)->text(), QStringLiteral("1"));
    QCOMPARE(spin(3)->text(), QStringLiteral("32"));
    QCOMPARE(store().WorkTable[1], (TTransition{0, 3, 100})); // not stored yet
    clickRow(2);
    QCOMPARE(store().WorkTable[1], (TTransition{1, 3, 32}));
    QCOMPARE(gridRow(1), (QStringList{"1", "1", "3", "32"}));
}

// With no rows in the table, the blank grid rows can still be clicked and edited, but they don't
// count as rows. Slot 3 is filled beforehand to show that a click loads whatever the slot holds.
void TstInU::blankRowOfEmptyTable() {
    store().Table[3] = {7, 8, 9};
    open({});
    clickRow(3);
    QCOMPARE(edStr(), QStringLiteral("3"));
    QCOMPARE(spin(2)->text(), QStringLiteral("8"));
    type(1, QStringLiteral("5"));
    clickRow(4);
    QCOMPARE(store().WorkTable[3], (TTransition{5, 8, 9}));
    // Column 0 stays empty because EdCount is still 0, even though the stored values now show.
    QCOMPARE(gridRow(3), (QStringList{"", "5", "8", "9"}));
    QCOMPARE(store().EdCount, 0);
    QVERIFY(!enabled("BBDel"));

    click("OK");
    QCOMPARE(store().RowCount, 0);
    open({});
    // The blanks return on reopening: the grid is filled by the row count, not by what lies in the
    // slots.
    QCOMPARE(gridRow(3), QStringList(4, QString()));
}

// The selection has to match CurRow after clicks that Qt item views would treat specially. If the
// two came apart, the user would see one row marked while edits went to another.
void TstInU::currentRowStaysSelected() {
    open({{1, 2, 5}, {2, 3, 3}, {3, 1, 1}});
    Grid* g = grid();
    auto selectedRows = [g] {
        QList<int> rows;
        for (const QModelIndex& i : g->selectionModel()->selectedRows())
            rows << i.row() + 1;
        return rows;
    };
    clickRow(2);
    QCOMPARE(selectedRows(), QList<int>{2});

    // The free space below the last row.
    const QPoint below(20, g->visualRect(g->model()->index(2, 0)).bottom() + 15);
    // Proves that the point hits no row, otherwise the next click would test nothing new.
    QVERIFY(!g->indexAt(below).isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(selectedRows(), QList<int>{2});
    QCOMPARE(store().CurRow, 2);

    // Ctrl+click on the current row, and on another row.
    const QPoint row2 = g->visualRect(g->model()->index(1, 1)).center();
    // Ctrl+click on a selected row normally deselects it; here the row must remain selected.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, row2);
    QCOMPARE(selectedRows(), QList<int>{2});
    const QPoint row3 = g->visualRect(g->model()->index(2, 1)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, row3);
    // Ctrl doesn't extend the selection either: row 3 replaces row 2 and becomes current.
    QCOMPARE(selectedRows(), QList<int>{3});
    QCOMPARE(edStr(), QStringLiteral("3"));
}

void TstInU::rowsScrollWhole_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("added");
    QTest::newRow("999 rows, opened at the last") << 999 << 0;
    QTest::newRow("rows added past the visible ones") << 5 << 6;
}

void TstInU::rowsScrollWhole() {
    QFETCH(int, rows);
    QFETCH(int, added);
    std::vector<TTransition> table;
    // The states run through 2 to 32 and then 1, so they stay within the spin edits' range for any
    // number of rows.
    for (int i = 1; i <= rows; ++i)
        table.push_back({i % 32 + 1, 1, 1});
    open(table);
    for (int i = 0; i < added; ++i)
        click("BBAdd");
    Grid* g = grid();
    const int last = rows + added;
    QCOMPARE(g->currentRow(), last);
    const QRect lastRect = g->visualRect(g->model()->index(last - 1, 0));
    // The current last row must be fully visible, not cut by the lower edge.
    QVERIFY(g->viewport()->rect().contains(lastRect));
    const QModelIndex top = g->indexAt(QPoint(5, 0));
    // A top row above 0 shows that the view has really scrolled; without that, the alignment check
    // below would pass trivially.
    QVERIFY(top.isValid() && top.row() > 0);
    QCOMPARE(g->visualRect(top).top(), 0);

    // Stepping up one row at a time keeps the top row whole.
    for (int i = 0; i < 12; ++i)
        click("Prev");
    // With 11 rows, ten clicks reach row 1 and the last two land on the disabled button. With 999
    // rows, the steps end at row 987.
    QCOMPARE(g->visualRect(g->indexAt(QPoint(5, 0))).top(), 0);
}

void TstInU::deleteRow_data() {
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("current");
    // The row before the deleted one becomes current, except that row 1 stays 1. Deleting the only
    // row also leaves 1, whereas clearAll expects 0.
    QTest::addColumn<int>("newCurrent");
    QTest::addColumn<QList<int>>("remaining"); // original row numbers, in order

    QTest::newRow("row 3 of 5") << 5 << 3 << 2 << QList<int>{1, 2, 4, 5};
    QTest::newRow("row 1 of 5") << 5 << 1 << 1 << QList<int>{2, 3, 4, 5};
    QTest::newRow("last of 5") << 5 << 5 << 4 << QList<int>{1, 2, 3, 4};
    QTest::newRow("the only row") << 1 << 1 << 1 << QList<int>{};
}

void TstInU::deleteRow() {
    QFETCH(int, rowCount);
    QFETCH(int, current);
    QFETCH(int, newCurrent);
    QFETCH(QList<int>, remaining);

    std::vector<TTransition> rows;
    // The weight 10 + i marks the original row, so the checks can tell which rows survived. For 5
    // rows the last one is {5, 1, 15}.
    for (int i = 1; i <= rowCount; ++i)
        rows.push_back({i, i % rowCount + 1, 10 + i});
    open(rows);
    clickRow(current);
    click("BBDel");

    tcoder::Store& s = store();
    QCOMPARE(s.EdCount, int32_t(remaining.size()));
    QCOMPARE(s.CurRow, newCurrent);
    QCOMPARE(edStr(), QString::number(newCurrent));
    for (int i = 0; i < remaining.size(); ++i) {
        // After deleting row 3 of 5, slot 3 must hold original row 4 with weight 14: later rows
        // move up by one in both WorkTable and the grid.
        QCOMPARE(s.WorkTable[i + 1], rows[size_t(remaining[i] - 1)]);
        QCOMPARE(grid()->cell(i + 1, 3), QString::number(10 + remaining[i]));
    }
    // An empty table falls back to the header plus 7 blank rows; otherwise the header is added to
    // the remaining rows.
    QCOMPARE(grid()->RowCount(), remaining.isEmpty() ? 8 : int(remaining.size()) + 1);
    QCOMPARE(enabled("BBDel"), !remaining.isEmpty());
    // The edits must be reloaded from the new current row. For row 3 of 5 that is row 2, so the
    // weight reads 12.
    if (!remaining.isEmpty())
        QCOMPARE(spin(3)->text(), QString::number(10 + remaining[newCurrent - 1]));
    else
        QCOMPARE(gridRow(1), QStringList(4, QString()));
}

void TstInU::clearAll_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel keeps the table") << int(MbCancel);
    QTest::newRow("ok empties it") << int(MbOk);
}

void TstInU::clearAll() {
    QFETCH(int, answer);
    const std::vector<TTransition> rows{{1, 2, 5}, {2, 3, 3}, {3, 1, 1}};
    open(rows);
    clickRow(2);
    // The answer has to be queued before the click, because the box is opened and answered inside
    // it.
    ts->boxes.answers.push_back(MsgButton(answer));
    click("BBClAll");

    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    // The box is checked in both cases, as the question is asked before the answer can matter.
    const BoxCall& box = ts->boxes.calls.front();
    QCOMPARE(box.text, QStringLiteral("Внимание все данные\rиз таблицы будут утеряны"));
    QVERIFY(box.icon == MsgIcon::Warning);
    QCOMPARE(box.buttons, MbOk | MbCancel);
    QCOMPARE(box.helpContext, 0);
    QCOMPARE(box.parent.data(), editor.get());

    // After Cancel, row 2 of 3 is still current, which is why Prev and Next are both expected to
    // be on. After OK there is no current row and both are off.
    const bool cleared = answer == MbOk;
    QCOMPARE(store().EdCount, cleared ? 0 : 3);
    QCOMPARE(store().CurRow, cleared ? 0 : 2);
    QCOMPARE(edStr(), cleared ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(grid()->RowCount(), cleared ? 8 : 4);
    const QStringList firstRow =
        cleared ? QStringList(4, QString()) : QStringList{"1", "1", "2", "5"};
    QCOMPARE(gridRow(1), firstRow);
    QCOMPARE(enabled("BBDel"), !cleared);
    QCOMPARE(enabled("Prev"), !cleared);
    QCOMPARE(enabled("Next"), !cleared);
    // Clearing resets the counters only, so code reading WorkTable must go by EdCount and not by
    // the contents of a slot.
    QCOMPARE(store().WorkTable[2], rows[1]); // the slots themselves stay
}

void TstInU::okRecounts_data() {
    QTest::addColumn<std::vector<TTransition>>("rows");
    // The state count is the highest number in either state column, not the number of different
    // states: {8, 5, 1} gives 8, and {1, 17, 2} gives 17 from its to-state.
    QTest::addColumn<int>("states");
    // Up to 32 states this is the smallest n with 2^n at or above the count: 16 gives 4 and 17
    // gives 5. It is 0 for an empty table and still 5 for 40.
    QTest::addColumn<int>("codeLen");

    QTest::newRow("empty table") << std::vector<TTransition>{} << 0 << 0;
    QTest::newRow("2 states") << std::vector<TTransition>{{1, 2, 1}} << 2 << 1;
    QTest::newRow("3 states") << std::vector<TTransition>{{1, 3, 1}, {2, 1, 4}} << 3 << 2;
    QTest::newRow("8 states") << std::vector<TTransition>{{8, 5, 1}} << 8 << 3;
    QTest::newRow("16 states") << std::vector<TTransition>{{16, 1, 1}} << 16 << 4;
    QTest::newRow("17 states") << std::vector<TTransition>{{1, 17, 2}} << 17 << 5;
    // Only a file row that the spin edits never stored back can hold such a number.
    QTest::newRow("above 32") << std::vector<TTransition>{{40, 1, 1}, {1, 2, 1}} << 40 << 5;
}

void TstInU::okRecounts() {
    QFETCH(std::vector<TTransition>, rows);
    QFETCH(int, states);
    QFETCH(int, codeLen);

    store().Table[int32_t(rows.size()) + 1] = {5, 5, 5}; // beyond the table: kept
    // Opening loads the last row into the spin edits. In the "above 32" case that is {1, 2, 1}, so
    // the 40 in row 1 isn't touched before OK.
    open(rows);
    QTest::keyClick(spin(1), Qt::Key_Return); // Enter anywhere presses OK
    QVERIFY(!editor->isVisible());

    tcoder::Store& s = store();
    QCOMPARE(s.RowCount, int32_t(rows.size()));
    QCOMPARE(s.StateCount, states);
    QCOMPARE(s.CodeLen, codeLen);
    for (size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(s.Table[int32_t(i) + 1], rows[i]);
    // The slot after the last row passed through WorkTable and back, and must come out unchanged.
    QCOMPARE(s.Table[int32_t(rows.size()) + 1], (TTransition{5, 5, 5}));

    // OK must also refresh the main window, which shows the recounted results and one memo line
    // per row with six spaces between the values.
    QCOMPARE(named<QLineEdit>(main.get(), "Edit1")->text(), QString::number(states));
    QCOMPARE(named<QLineEdit>(main.get(), "Edit2")->text(), QString::number(rows.size()));
    QCOMPARE(named<QLineEdit>(main.get(), "Edit3")->text(), QString::number(codeLen));
    QStringList lines;
    for (const TTransition& t : rows)
        lines << QStringLiteral("%1      %2      %3").arg(t.FromState).arg(t.ToState).arg(t.Weight);
    QCOMPARE(named<QPlainTextEdit>(main.get(), "Memo1")->toPlainText(), lines.join('\n'));
}

// At MaxRows there is no slot left for a new row, so Add must be blocked both at the button and
// inside the handler.
void TstInU::addStopsAtCapacity() {
    std::vector<TTransition> rows(size_t(tcoder::MaxRows), TTransition{1, 2, 3});
    open(rows);
    QVERIFY(!enabled("BBAdd"));
    // A direct call bypasses the disabled button and so reaches the handler's own check.
    editor->ADDClick(); // even when called directly nothing is written
    QCOMPARE(store().EdCount, tcoder::MaxRows);

    // The last row is current after opening; removing it frees one slot, and Add must be usable
    // again at once.
    click("BBDel");
    QCOMPARE(store().EdCount, tcoder::MaxRows - 1);
    QVERIFY(enabled("BBAdd"));
    click("BBAdd");
    QCOMPARE(store().EdCount, tcoder::MaxRows);
    QCOMPARE(store().CurRow, tcoder::MaxRows);
    QVERIFY(!enabled("BBAdd"));
}

// Cancel and the close button drop the edits because these live in WorkTable, while Table changes
// only on OK. Each part reopens with the same rows, since a previous part has deleted one from
// WorkTable.
void TstInU::keysAndCancel() {
    const std::vector<TTransition> rows{{1, 2, 5}, {2, 3, 3}};
    setTable(store(), rows);
    store().StateCount = 3;
    // Fills the main window before editing, so that Edit2 has a known "2" to keep after Cancel.
    main->mpShowRes();
    open(rows);

    // QDialog rejects on Esc by default, so this is checked both from the grid and from a spin
    // edit.
    QTest::keyClick(grid(), Qt::Key_Escape);
    QTest::keyClick(spin(2), Qt::Key_Escape);
    QVERIFY(editor->isVisible()); // Esc closes nothing

    typeRow(7, 7, 7);
    click("BBDel");
    click("Cancel");
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
    QCOMPARE(store().RowCount, 2);
    QCOMPARE(store().Table[2], rows[1]);
    QCOMPARE(named<QLineEdit>(main.get(), "Edit2")->text(), QStringLiteral("2"));

    open(rows);
    click("BBDel");
    editor->close(); // the title-bar close button
    QCOMPARE(store().RowCount, 2);

    open(rows);
    click("BBDel");
    grid()->setFocus();
    // Key_Enter is the keypad key, separate from the Key_Return used in okRecounts. The grid must
    // let it through to the default button, and the count of 1 shows that OK took the deletion
    // over.
    QTest::keyClick(grid(), Qt::Key_Enter);
    QVERIFY(!editor->isVisible());
    QCOMPARE(store().RowCount, 1);
}

// The current row isn't remembered between openings: row 1 was current at Cancel, yet row 3 is
// after reopening.
void TstInU::reopenMakesLastRowCurrent() {
    const std::vector<TTransition> rows{{1, 2, 5}, {2, 3, 3}, {3, 1, 9}};
    open(rows);
    clickRow(1);
    click("Cancel");
    open(rows);
    QCOMPARE(store().CurRow, 3);
    QCOMPARE(grid()->currentRow(), 3);
    QCOMPARE(edStr(), QStringLiteral("3"));
    QCOMPARE(spin(3)->text(), QStringLiteral("9"));
    QVERIFY(enabled("Prev"));
    QVERIFY(!enabled("Next"));
}

// Help must open the topic on behalf of the editor without closing it. The same context number is
// kept on the form and on the button.
void TstInU::helpButton() {
    open({});
    click("bbHelp");
    QCOMPARE(ts->help.calls.size(), size_t(1));
    QCOMPARE(ts->help.calls.front().kind, HelpCall::Topic);
    QCOMPARE(ts->help.calls.front().context, 22);
    QCOMPARE(ts->help.calls.front().from.data(), editor.get());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->property(prop::HelpContext).toInt(), 22);
    QVERIFY(editor->property(prop::HelpPopup).toBool());
    QCOMPARE(named<QWidget>(editor.get(), "bbHelp")->property(prop::HelpContext).toInt(), 22);
    QVERIFY(editor->windowFlags() & Qt::WindowContextHelpButtonHint);
}

void TstInU::layoutAndTexts() {
    open({});
    QCOMPARE(editor->size(), QSize(380, 307));
    // Equal minimum and maximum sizes make the window non-resizable, which the fixed positions
    // below rely on.
    QCOMPARE(editor->minimumSize(), editor->maximumSize());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Работа с данными"));

    // Rectangles are relative to each control's parent. A null text or hint means that it isn't
    // checked, not that it must be empty.
    const struct {
        const char* name;
        QRect rect;
        const char* text;
        const char* hint;
    } controls[] = {
        {"EdSTR", {16, 40, 49, 21}, nullptr, nullptr},
        {"SGData", {80, 24, 275, 169}, nullptr, nullptr},
        {"BBClAll", {6, 96, 67, 49}, "Очистисть", "Очистить таблицу переходов"},
        {"SpinEdit1", {80, 208, 41, 22}, nullptr, "Исходное состояние автомата"},
        {"SpinEdit2", {176, 208, 41, 22}, nullptr, "Конечное состояние автомата"},
        {"SpinEdit3", {272, 208, 41, 22}, nullptr, "Вес перехода"},
        {"Prev", {88, 240, 57, 25}, "Пред.", "Перейти к предыдущей строке  \r\nтаблицы переходов"},
        {"BBAdd", {144, 240, 81, 25}, "Добавить", "Добавить строку в таблицу переходов"},
        {"BBDel", {224, 240, 73, 25}, "Удалить", "Удалить строку из таблицы переходов"},
        {"Next", {296, 240, 57, 25}, "След.", "Перейти к следующей строке  \r\nтаблицы переходов"},
        {"OK", {8, 272, 75, 25}, "OK", "Сохранить изменения в таблице переходов"},
        {"bbHelp", {160, 272, 81, 25}, "Помощь", "Справочная система"},
        {"Cancel", {288, 272, 81, 25}, "Отмена", "Не сохранять изменения в таблице переходов"},
    };
    for (const auto& c : controls) {
        QWidget* w = named<QWidget>(editor.get(), c.name);
        QCOMPARE(w->geometry(), c.rect);
        if (c.text)
            QCOMPARE(qobject_cast<QAbstractButton*>(w)->text(), QString::fromUtf8(c.text));
        if (c.hint)
            QCOMPARE(w->toolTip(), QString::fromUtf8(c.hint));
    }
    QVERIFY(named<QPushButton>(editor.get(), "OK")->isDefault());
    for (const auto& [name, text, x, y] :
         {std::tuple{"Label7", "Таблица переходов автомата", 144, 8},
          {"Label10", "Строка номер", 6, 24},
          {"Label6", "Исходное состояние ", 40, 192},
          {"Label8", "Конечное состояние", 152, 192},
          {"Label9", "Вес перехода", 264, 192}}) {
        QLabel* l = named<QLabel>(editor.get(), name);
        QCOMPARE(l->text(), QString::fromUtf8(text));
        QCOMPARE(l->pos(), QPoint(x, y));
    }

    Grid* g = grid();
    const int widths[] = {60, 78, 73, 39};
    const char* captions[] = {"Строка", "Нач.сост", "Кон.сост", "Вес"};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(g->columnWidth(c), widths[c]);
        QCOMPARE(g->model()->headerData(c, Qt::Horizontal).toString(),
                 QString::fromUtf8(captions[c]));
    }
    QCOMPARE(spin(1)->maximum(), 32);
    QCOMPARE(spin(2)->minimum(), 1);
    // This bound is far above the 32 that typing a weight ends at in spinEditTyping.
    QCOMPARE(spin(3)->maximum(), 999999);

    // The expected tab order; it differs from the order in which the controls lie on the form.
    const char* order[] = {"Prev",      "BBAdd",     "BBDel", "Next",   "SpinEdit1",
                           "SpinEdit2", "SpinEdit3", "OK",    "Cancel", "BBClAll",
                           "SGData",    "EdSTR",     "bbHelp"};
    // The focus chain also holds inner parts of compound widgets; only the named ones count.
    QStringList wanted;
    for (const char* n : order)
        wanted << QString::fromLatin1(n);
    QStringList chain;
    QWidget* w = editor.get();
    // The focus chain is a ring, so walking from the editor until it comes round again visits the
    // chain once. Starting there also fixes which control comes first.
    do {
        w = w->nextInFocusChain();
        if (wanted.contains(w->objectName()))
            chain << w->objectName();
    } while (w != editor.get());
    QCOMPARE(chain, wanted);

    for (QLabel* l : editor->findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        // Positions are fixed, so a longer caption or a wider font would be cut off; the text is
        // measured with the label's own font.
        const QSize need = l->fontMetrics().size(0, l->text());
        QVERIFY2(need.width() <= l->width() && need.height() <= l->height(),
                 qPrintable(l->objectName()));
    }
    for (QAbstractButton* b : editor->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty())
            continue;
        const int textWidth = b->fontMetrics().horizontalAdvance(b->text());
        // A tool button is taken to have its text under the icon, so only the text and a 4 pixel
        // margin must fit. Other buttons need room for the icon beside the text plus 12 pixels.
        const bool under = qobject_cast<QToolButton*>(b) != nullptr;
        const int need = under ? textWidth + 4 : textWidth + b->iconSize().width() + 12;
        QVERIFY2(need <= b->width(), qPrintable(b->objectName()));
    }
}

// The moc output included after this is required because the Q_OBJECT class is declared in a
// source file and not in a header.
WINDOW_TEST_MAIN(TstInU)
#include "tst_in_u.moc"
