// The keyboard in every window, driven with real key presses: Enter presses the focused
// button, or the window's default button when the focus is on no button; a button that
// disables itself hands no press on; Esc closes no window; where a window opens with the
// focus; typing in the grid; the spin edits' steps.
#include "AllWindows.h"
#include "Grid.h"
#include "ModalAnswerer.h"
#include "SpinEdit.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// Counts the clicks of every button of the window.
struct ClickCounter {
    // Keyed by object name, so two buttons of one name would share an entry and only the spy made
    // last would remain. The spies sit behind pointers because a QSignalSpy cannot be copied or
    // moved.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;

    // Counting starts here: clicks made earlier are not seen, so a test builds the counter after
    // its own preparing clicks and just before the key it is about. Buttons created later go
    // uncounted too.
    explicit ClickCounter(QWidget* window) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            spies[b->objectName()] = std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
    }
    // Gives a button's name once for each of its clicks, in the order of the names, not of the
    // presses: OK, Next, Next in time comes back as Next, Next, OK. Comparing the whole list
    // therefore proves that the expected button was pressed and that no other one was.
    QStringList clicked() const {
        QStringList names;
        for (const auto& [name, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
        return names;
    }
};

} // namespace

class TstKeys : public QObject {
    Q_OBJECT

private slots:
    void enterPresses_data();
    void enterPresses();
    void disabledButtonPassesNoPress_data();
    void disabledButtonPassesNoPress();
    void studentMovesOn_data();
    void studentMovesOn();
    void typingInGridMovesNoRow();
    void escapeClosesNothing_data();
    void escapeClosesNothing();
    void firstFocusOnEveryShowing_data();
    void firstFocusOnEveryShowing();
    void mainWindowHasNoDefaultButton();
    void spinEditSteps_data();
    void spinEditSteps();
    void altReachesTheMenuBar();
};

void TstKeys::enterPresses_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("pressed"); // empty: no button

    const struct {
        const char* window;
        const char* focus;
        const char* pressed;
    } rows[] = {
        // Every button that can take the focus presses itself.
        {"Main_form", "BBInpDta", "BBInpDta"},
        {"Main_form", "BBCalculate", "BBCalculate"},
        {"In_form", "Prev", "Prev"},
        {"In_form", "BBAdd", "BBAdd"},
        {"In_form", "BBDel", "BBDel"},
        {"In_form", "Next", "Next"},
        {"In_form", "OK", "OK"},
        {"In_form", "Cancel", "Cancel"},
        {"In_form", "BBClAll", "BBClAll"},
        {"In_form", "bbHelp", "bbHelp"},
        {"Out_form", "BBClose", "BBClose"},
        {"Out_form", "BBSave", "BBSave"},
        {"Error_form", "BBOkey", "BBOkey"},
        {"Error_form", "BBSavErr", "BBSavErr"},
        // Elsewhere the default button, where the window has one.
        {"Main_form", "Memo1", ""},
        {"Main_form", "Edit2", ""},
        {"In_form", "SpinEdit2", "OK"},
        {"In_form", "SGData", "OK"},
        {"In_form", "EdSTR", "OK"},
        {"Out_form", "Memo1", ""},
        {"Out_form", "K1", ""},
        {"Error_form", "Memo1", "BBOkey"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s %s", r.window, r.focus)
            << QString::fromLatin1(r.window) << QString::fromLatin1(r.focus)
            << QString::fromLatin1(r.pressed);
}

void TstKeys::enterPresses() {
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(QString, pressed);

    AllWindows all;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    if (w == &all.editor) // the middle row, so that both Prev and Next are enabled
        all.editor.findChild<QPushButton*>(QStringLiteral("Prev"))->click();
    QWidget* target = w->findChild<QWidget*>(focus);
    QVERIFY(target && target->isEnabled());
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // OK, Cancel, BBClose and BBOkey end their window; a press on another button, or on none, must
    // leave it open. The row In_form SGData expects OK and so a hidden window, while Main_form
    // Memo1 expects no press and a visible one.
    const bool keepsOpen =
        pressed.isEmpty() || !QStringList{"OK", "Cancel", "BBClose", "BBOkey"}.contains(pressed);

    // Made after the click on Prev above, which would otherwise stand in the list beside the
    // expected button.
    ClickCounter counter(w);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(counter.clicked(), pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(w->isVisible(), keepsOpen);
    w->hide();
}

namespace {

// The editor of `all` open on `rows` rows (1→2, weight 1 each) with row `current` current.
bool openEditorAt(AllWindows& all, int rows, int current) {
    std::vector<tcoder::TTransition> table(size_t(rows), tcoder::TTransition{1, 2, 1});
    setTable(all.ts.store, table);
    if (!all.open(&all.editor))
        return false;
    // Moving the grid must reach the store too: the result is false when CurRow did not follow,
    // and the caller's QVERIFY then stops the test before any key is pressed.
    all.editor.findChild<Grid*>(QStringLiteral("SGData"))->setCurrentRow(current);
    return all.ts.store.CurRow == current;
}

// A key as the keyboard sends it: to whatever has the focus now.
void press(int key) {
    // The focus is looked up anew at each press, so that a key following one that disabled its
    // button goes where the toolkit has moved the focus. With no focus at all the check fails the
    // test, but returns only from this helper.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key));
}

} // namespace

void TstKeys::disabledButtonPassesNoPress_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byMouse"); // the first press a click, the others keys
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("acted"); // how many presses the button could take
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<int>("key");

    // In each case presses exceeds acted, so at least one key arrives after the button has
    // disabled itself. Deleting from 2 rows: 2 to 1, 1 to 0, then the third press must do nothing,
    // leaving 0 rows with row 1 current. Next from row 1 of 3 goes to 2, then 3, and stops there.
    const struct {
        const char* name;
        int rows, current;
        const char* button;
        bool byMouse;
        int presses, acted, rowsAfter, currentAfter;
    } cases[] = {
        {"Удалить on 2 rows", 2, 2, "BBDel", false, 3, 2, 0, 1},
        {"След. from row 1 of 3", 3, 1, "Next", false, 3, 2, 3, 3},
        {"Добавить at 999 rows", 999, 999, "BBAdd", false, 3, 1, 1000, 1000},
        {"Пред. from row 2", 3, 2, "Prev", false, 2, 1, 3, 1},
        {"Удалить clicked on the last row", 1, 1, "BBDel", true, 3, 1, 0, 1},
    };
    for (const auto& c : cases)
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)})
            QTest::addRow("%s, %s", c.name, key == Qt::Key_Return ? "Enter" : "Space")
                << c.rows << c.current << QString::fromLatin1(c.button) << c.byMouse << c.presses
                << c.acted << c.rowsAfter << c.currentAfter << key;
}

void TstKeys::disabledButtonPassesNoPress() {
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, button);
    QFETCH(bool, byMouse);
    QFETCH(int, presses);
    QFETCH(int, acted);
    QFETCH(int, rowsAfter);
    QFETCH(int, currentAfter);
    QFETCH(int, key);

    AllWindows all;
    QVERIFY(openEditorAt(all, rows, current));
    auto* chosen = all.editor.findChild<QAbstractButton*>(button);
    QVERIFY(chosen && chosen->isEnabled());
    ClickCounter counter(&all.editor);
    for (int i = 0; i < presses; ++i) {
        if (i == 0 && byMouse) {
            QTest::mouseClick(chosen, Qt::LeftButton);
        } else {
            // Only the first press sets the focus. Setting it on each round would hide where the
            // toolkit moved it, which is what the later keys depend on.
            if (i == 0)
                chosen->setFocus(Qt::TabFocusReason);
            press(key);
        }
    }
    QVERIFY(!chosen->isEnabled());
    // A surplus Enter that reached a field or the grid would press the default OK and close the
    // editor.
    QVERIFY(all.editor.isVisible());
    // The button's name repeated acted times: 2 and BBDel give BBDel, BBDel. A surplus press taken
    // by another button would add that button's name.
    QCOMPARE(counter.clicked(), QStringList(acted, button));
    QCOMPARE(all.ts.store.EdCount, rowsAfter);
    QCOMPARE(all.ts.store.CurRow, currentAfter);
    QVERIFY(all.ts.boxes.calls.empty());
}

void TstKeys::studentMovesOn_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pressed"); // what Enter presses afterwards
    QTest::newRow("Tab onwards") << "Tab"
                                 << "OK";
    // Going back from the field lands on a button, which takes Enter itself; the other three ways
    // end with the default OK.
    QTest::newRow("Shift+Tab back") << "Backtab"
                                    << "BBAdd";
    QTest::newRow("a click into the field") << "click"
                                            << "OK";
    QTest::newRow("typing in the field") << "type"
                                         << "OK";
}

// Once the student does something after the toolkit moved the focus, the keys act again.
void TstKeys::studentMovesOn() {
    QFETCH(QString, how);
    QFETCH(QString, pressed);
    AllWindows all;
    QVERIFY(openEditorAt(all, 1, 1));
    auto* del = all.editor.findChild<QAbstractButton*>(QStringLiteral("BBDel"));
    del->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QVERIFY(!del->isEnabled());
    auto* spin = all.editor.findChild<SpinEdit*>(QStringLiteral("SpinEdit1"));
    QCOMPARE(QApplication::focusWidget()->window(), &all.editor);
    // The focus may sit on the spin edit or on a widget inside it; isAncestorOf is false for the
    // widget itself, hence the second test.
    QVERIFY(spin->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == spin);
    press(Qt::Key_Return); // held
    QVERIFY(all.editor.isVisible());

    if (how == QLatin1String("Tab"))
        press(Qt::Key_Tab);
    else if (how == QLatin1String("Backtab"))
        press(Qt::Key_Backtab);
    else if (how == QLatin1String("click"))
        QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
    else
        press(Qt::Key_7);
    // Counts from here on, so the list shows only what the last Enter did.
    ClickCounter counter(&all.editor);
    press(Qt::Key_Return);
    QCOMPARE(counter.clicked(), QStringList{pressed});
}

// The grid has no search by typing: a digit moves no row, and so stores nothing.
void TstKeys::typingInGridMovesNoRow() {
    AllWindows all;
    // Row 20 of 25 leaves room to jump both ways, so a digit that moved the current row would
    // show.
    QVERIFY(openEditorAt(all, 25, 20));
    auto* grid = all.editor.findChild<Grid*>(QStringLiteral("SGData"));
    grid->setFocus(Qt::TabFocusReason);
    for (const int key : {Qt::Key_5, Qt::Key_1, Qt::Key_2})
        press(key);
    QCOMPARE(grid->currentRow(), 20);
    QCOMPARE(all.ts.store.CurRow, 20);
}

void TstKeys::escapeClosesNothing_data() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"Form2", "Main_form", "In_form", "Out_form", "Error_form", "F_Creators"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstKeys::escapeClosesNothing() {
    QFETCH(QString, window);
    AllWindows all;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    // Esc makes a plain QDialog reject itself, which hides it and emits finished; watching both
    // catches a close that is followed by a new showing.
    QSignalSpy finished(w, &QDialog::finished);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(finished.isEmpty());
    w->hide();
}

void TstKeys::firstFocusOnEveryShowing_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("space"); // the button Space presses there; empty: none
    QTest::newRow("result window") << "Out_form"
                                   << "BBClose"
                                   << "Memo1"
                                   << "BBClose";
    QTest::newRow("error window") << "Error_form"
                                  << "BBOkey"
                                  << "BBSavErr"
                                  << "BBOkey";
    // On the rows: a key right after opening does not hand the table back.
    QTest::newRow("editor") << "In_form"
                            << "SGData"
                            << "OK"
                            << "";
}

void TstKeys::firstFocusOnEveryShowing() {
    QFETCH(QString, window);
    QFETCH(QString, first);
    QFETCH(QString, elsewhere);
    QFETCH(QString, space);
    AllWindows all;
    QDialog* w = all.byName(window);
    // Shown from the main window, closed back to it, and shown again.
    QVERIFY(all.open(&all.main));
    for (int showing = 0; showing < 2; ++showing) {
        QVERIFY(all.open(w));
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        // Leaves the focus elsewhere before hiding, as Qt remembers a hidden window's focus
        // widget: the next showing must put it back on the expected one by itself.
        w->findChild<QWidget*>(elsewhere)->setFocus();
        w->hide();
        QVERIFY(all.open(&all.main));
    }
    QVERIFY(all.open(w));
    ClickCounter counter(w);
    // Space presses only the button that has the focus, never the default one, so it tells where
    // the focus is; Enter on the editor's grid would press OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(counter.clicked(), space.isEmpty() ? QStringList() : QStringList{space});
    if (space.isEmpty())
        QVERIFY(w->isVisible());
}

void TstKeys::mainWindowHasNoDefaultButton() {
    AllWindows all;
    QVERIFY(all.open(&all.main));
    all.main.findChild<QWidget*>(QStringLiteral("Memo1"))->setFocus();
    for (QPushButton* b : all.main.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
    // The editor's and the error window's OK stay the default wherever the focus is.
    QVERIFY(all.open(&all.editor));
    // An auto-default button normally becomes the default when it takes the focus; here OK alone
    // must stay so.
    all.editor.findChild<QWidget*>(QStringLiteral("BBAdd"))->setFocus();
    for (QPushButton* b : all.editor.findChildren<QPushButton*>())
        QCOMPARE(b->isDefault(), b->objectName() == QLatin1String("OK"));
}

void TstKeys::spinEditSteps_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("Up") << int(Qt::Key_Up) << 6;
    QTest::newRow("Down") << int(Qt::Key_Down) << 4;
    // Qt's own spin boxes step by ten on the page keys; here the 5 written before the key must
    // stay.
    QTest::newRow("PgUp does nothing") << int(Qt::Key_PageUp) << 5;
    QTest::newRow("PgDn does nothing") << int(Qt::Key_PageDown) << 5;
}

void TstKeys::spinEditSteps() {
    QFETCH(int, key);
    QFETCH(int, value);
    AllWindows all;
    QVERIFY(all.open(&all.editor));
    for (const char* name : {"SpinEdit1", "SpinEdit3"}) {
        auto* e = all.editor.findChild<SpinEdit*>(QString::fromLatin1(name));
        e->setFocus();
        e->writeValue(5);
        QTest::keyClick(e, Qt::Key(key));
        QCOMPARE(e->text(), QString::number(value));
    }
}

// Alt alone takes the keys to the menu bar, whose menus ("Помощь") have no key of their own;
// Right moves on to the next menu, Down opens it.
void TstKeys::altReachesTheMenuBar() {
    AllWindows all;
    QVERIFY(all.open(&all.main));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Alt, Qt::AltModifier);
    auto* bar = all.main.findChild<QMenuBar*>();
    QVERIFY(bar);
    QCOMPARE(QApplication::focusWidget(), bar);
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("Импорт /Експорт"));
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("Помощь"));
}

WINDOW_TEST_MAIN(TstKeys)
#include "tst_keys.moc"
