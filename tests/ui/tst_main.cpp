// The main window driven by object name: enabling, load and save, Calculate's backup and
// restore, the editor openers, exit, and the layout.
#include "In_u.h"
#include "Main.h"
#include "ModalAnswerer.h"
#include "NativeFile.h"
#include "Properties.h"
#include "Recorders.h"
#include "SkipReasons.h"
#include "TableBytes.h"
#include "WindowTestMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using tcoder::TTransition;

// QTest::addColumn and QFETCH carry values in a QVariant, which must know the type. This
// declaration lets calculateRestores() take whole tables as a test column. It stands outside the
// anonymous namespace because the macro specialises a template of Qt.
Q_DECLARE_METATYPE(std::vector<TTransition>)

namespace {

// False when the file cannot be opened or takes fewer bytes than given. QFile closes when f leaves
// scope, which flushes its buffer, so the window can read the file as soon as this returns.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An empty memo has to give an empty list. Splitting an empty string would give a list of one
// empty line, and every check for "no rows" would fail.
QStringList memoLines(TMain_form& w) {
    const QString text = named<QPlainTextEdit>(&w, "Memo1")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString field(TMain_form& w, const char* name) {
    return named<QLineEdit>(&w, name)->text();
}

bool calculateEnabled(TMain_form& w) {
    return named<QPushButton>(&w, "BBCalculate")->isEnabled();
}

// The search starts at PopupMenu1, not at the window, so it finds only actions that are children
// of that menu. findChild() gives null for another name, and the callers use the result unchecked.
QAction* popupAction(TMain_form& w, const char* name) {
    return named<QMenu>(&w, "PopupMenu1")->findChild<QAction*>(QString::fromLatin1(name));
}

// Two rows over three states: the counts differ on purpose of the checks, so a window that swapped
// the row field and the state field would fail loadShowsTable().
const std::vector<TTransition> ThreeStates = {{3, 1, 12}, {2, 3, 4}};
// Three rows over three states, forming the cycle 1→2→3→1. Without its last row the table still
// names state 3, which editorOkRefreshesWindow() relies on.
const std::vector<TTransition> Triangle = {{1, 2, 5}, {2, 3, 3}, {3, 1, 1}};

} // namespace

// QtTest calls init() before and cleanup() after every data row, so each row starts with a new
// store, new windows and empty lists of recorded calls. Answers for the file chooser and the
// message boxes are queued before the command that asks for them, and the recorded calls are
// compared afterwards. Only the temporary directory and its files last from one test to the next.
class TstMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enablingAfterStart();
    void loadShowsTable_data();
    void loadShowsTable();
    void loadFailures_data();
    void loadFailures();
    void saveWritesTable();
    void saveFailureReported();
    void saveUnderFileSizeLimit();
    void calculateRestores_data();
    void calculateRestores();
    void editorOpenersCopyTable_data();
    void editorOpenersCopyTable();
    void editorOkRefreshesWindow();
    void exitAsks_data();
    void exitAsks();
    void helpAndAuthors();
    void keysAndShortcuts();
    void contextMenuOnBackgroundAndList_data();
    void contextMenuOnBackgroundAndList();
    void layoutAndTexts();

private:
    // The windows are built on ts->services and main also gets a plain pointer to the editor, so
    // ts has to outlive both. cleanup() keeps that order; the order of destruction of the members
    // alone would take the editor before main.
    std::unique_ptr<TestServices> ts;
    std::unique_ptr<TMain_form> main;
    std::unique_ptr<TIn_form> editor;
    RecordingPresenter presenter;
    // One directory for the whole run. Files of earlier tests are still there, so a test that
    // needs a missing file must use a name that no other test writes.
    QTemporaryDir dir;

    // Loads rows through the window's own command.
    void load(const QByteArray& bytes);
};

void TstMain::init() {
    ts = std::make_unique<TestServices>();
    main = std::make_unique<TMain_form>(ts->services);
    editor = std::make_unique<TIn_form>(ts->services);
    main->setEditor(editor.get());
    // The presenter is a plain member and outlives the windows. A new value sets its call count
    // back and drops the callback of calculateRestores(), which refers to local variables of a
    // function that has already returned.
    presenter = RecordingPresenter();
    main->setPresenter(&presenter);
    main->show();
    main->activateWindow();
    // A failure here keeps the test function from running; QtTest still calls cleanup().
    QVERIFY(waitExposed(main.get()));
}

void TstMain::cleanup() {
    // The main window goes first, since it was given pointers to the editor and the presenter; the
    // services go last, since both windows were built on them.
    main.reset();
    editor.reset();
    ts.reset();
}

// The path is queued before the action is triggered, because the window asks the chooser during
// trigger(). Each call leaves one entry in chooser.calls, which later counts must include. A
// failed QVERIFY here leaves only this helper: the failure is recorded, but the calling test goes
// on.
void TstMain::load(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("t.prs"));
    QVERIFY(writeFile(path, bytes));
    ts->chooser.answers.push_back(path);
    named<QAction>(main.get(), "Loadfromfile1")->trigger();
}

// The two save commands are enabled by different rules: the popup's Save1 follows the table at
// once, while the file menu's Savetofile1 changes only when that menu is about to show. The
// sequence below checks both on an empty table and on a loaded one.
void TstMain::enablingAfterStart() {
    QCOMPARE(main->focusWidget(), named<QPushButton>(main.get(), "BBInpDta"));
    QVERIFY(!calculateEnabled(*main));
    QVERIFY(!popupAction(*main, "Save1")->isEnabled());
    auto* saveItem = named<QAction>(main.get(), "Savetofile1");
    QVERIFY(saveItem->isEnabled()); // until the file menu first opens
    for (const char* f : {"Edit1", "Edit2", "Edit3"})
        QVERIFY(field(*main, f).isEmpty());
    QVERIFY(memoLines(*main).isEmpty());

    auto* fileMenu = named<QMenu>(main.get(), "Importexport1");
    // Emitting the signal runs what is connected to the menu's opening without putting a popup on
    // the screen, where it would take the mouse and the keys.
    emit fileMenu->aboutToShow();
    QVERIFY(!saveItem->isEnabled());

    load(tcoder::test::TableBytes(2, 3, ThreeStates));
    QVERIFY(!saveItem->isEnabled()); // follows the table only when the menu opens
    emit fileMenu->aboutToShow();
    QVERIFY(saveItem->isEnabled());
    QVERIFY(popupAction(*main, "Save1")->isEnabled());
}

void TstMain::loadShowsTable_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("menu") << QStringLiteral("Loadfromfile1");
    QTest::newRow("context menu") << QStringLiteral("Load1");
}

// The menu bar's action and the popup's action must lead to the same chooser options and the same
// display. The Cyrillic file name also checks that the path survives on its way from the chooser
// to the file.
void TstMain::loadShowsTable() {
    QFETCH(QString, command);
    const QString path = dir.filePath(QStringLiteral("три.prs"));
    QVERIFY(writeFile(path, tcoder::test::TableBytes(2, 3, ThreeStates)));
    ts->chooser.answers.push_back(path);
    auto* action = main->findChild<QAction*>(command);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(ts->chooser.calls.size(), size_t(1));
    const ChooserCall& c = ts->chooser.calls.front();
    QVERIFY(!c.save);
    QCOMPARE(c.options.objectName, QStringLiteral("odPerStat"));
    QCOMPARE(c.options.filter, QStringLiteral("Таблицы состояния переходов *.prs|*.prs"));
    QCOMPARE(c.options.defaultSuffix, QStringLiteral("prs"));
    QCOMPARE(c.options.initialDir, QDir::currentPath());

    // Rows read from a file are shown with two spaces between the numbers. Rows that come back
    // from the editor are spaced more widely, see editorOkRefreshesWindow().
    QCOMPARE(memoLines(*main),
             (QStringList{QStringLiteral("3  1  12"), QStringLiteral("2  3  4")}));
    QCOMPARE(field(*main, "Edit1"), QStringLiteral("3"));
    QCOMPARE(field(*main, "Edit2"), QStringLiteral("2"));
    // The code length is the number of binary places that gives each state its own code: for 3
    // states, 2 places, since 2 places give 4 codes and 1 gives only 2.
    QCOMPARE(field(*main, "Edit3"), QStringLiteral("2"));
    QVERIFY(calculateEnabled(*main));
    QVERIFY(ts->boxes.calls.empty());
}

// Each row holds what the window must show after the failure, starting from a loaded Triangle. A
// file that cannot be opened leaves that table alone; a file that opens but cannot be read through
// empties it.
void TstMain::loadFailures_data() {
    QTest::addColumn<bool>("openable");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("codeLen");
    QTest::addColumn<bool>("calculate");

    // What the memo shows for Triangle, so the lines that must still stand when the file was never
    // opened.
    const QStringList before{QStringLiteral("1  2  5"), QStringLiteral("2  3  3"),
                             QStringLiteral("3  1  1")};
    QTest::newRow("cannot open: nothing changes")
        << false << QByteArray() << QStringLiteral("Ошибка открытия файла ") << before
        << QStringLiteral("3") << QStringLiteral("3") << QStringLiteral("2") << true;
    // Five rows announced, three present; the header's state count still sets the code length.
    QTest::newRow("short read: empty table")
        << true << tcoder::test::TableBytes(5, 9, {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}})
        << QStringLiteral("Ошибка чтения из файла ") << QStringList() << QStringLiteral("0")
        << QStringLiteral("0") << QStringLiteral("4") << false;
    // One row more than the 1000 at which the editor stops adding. The header alone is enough for
    // the refusal, so no rows follow it; its 3 states still give a code length of 2.
    QTest::newRow("row count out of range")
        << true << tcoder::test::TableBytes(1001, 3, {})
        << QStringLiteral("Ошибка чтения из файла ") << QStringList() << QStringLiteral("0")
        << QStringLiteral("0") << QStringLiteral("2") << false;
}

// A good table is loaded first. On an empty window "nothing changes" and "the table is emptied"
// would look the same.
void TstMain::loadFailures() {
    QFETCH(bool, openable);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QStringList, lines);
    QFETCH(QString, states);
    QFETCH(QString, rows);
    QFETCH(QString, codeLen);
    QFETCH(bool, calculate);

    load(tcoder::test::TableBytes(3, 3, Triangle));
    QVERIFY(calculateEnabled(*main));

    const QString path = dir.filePath(QStringLiteral("bad.prs"));
    if (openable)
        QVERIFY(writeFile(path, bytes));
    // For the unopenable case the chooser names a file that is never written.
    ts->chooser.answers.push_back(openable ? path : dir.filePath(QStringLiteral("нет.prs")));
    popupAction(*main, "Load1")->trigger();

    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    const BoxCall& box = ts->boxes.calls.front();
    QCOMPARE(box.text, message);
    QVERIFY(box.icon == MsgIcon::Error);
    QCOMPARE(box.buttons, MbOk | MbHelp);
    QCOMPARE(box.helpContext, 51);
    QCOMPARE(box.parent.data(), main.get());

    QCOMPARE(memoLines(*main), lines);
    QCOMPARE(field(*main, "Edit1"), states);
    QCOMPARE(field(*main, "Edit2"), rows);
    // The short read shows that this field follows the header of the bad file: 9 states need 4
    // places, as 3 places give only 8 codes, while Triangle had 2.
    QCOMPARE(field(*main, "Edit3"), codeLen);
    QCOMPARE(calculateEnabled(*main), calculate);
    // With no rows left there is nothing to calculate and nothing to save, so both commands share
    // one expected value.
    QCOMPARE(popupAction(*main, "Save1")->isEnabled(), calculate);
}

void TstMain::saveWritesTable() {
    load(tcoder::test::TableBytes(3, 3, Triangle));
    const QString path = dir.filePath(QStringLiteral("out.prs"));

    // An empty path is how the chooser reports a cancelled dialog. The command must then end
    // without creating a file and without a message, which the empty box list at the end confirms.
    ts->chooser.answers.push_back(QString()); // cancelled
    named<QAction>(main.get(), "Savetofile1")->trigger();
    QVERIFY(!QFile::exists(path));

    ts->chooser.answers.push_back(path);
    popupAction(*main, "Save1")->trigger();
    // Three calls: the one made by load(), the cancelled save and the real one. back() is
    // therefore the save that wrote the file.
    QCOMPARE(ts->chooser.calls.size(), size_t(3));
    const ChooserCall& c = ts->chooser.calls.back();
    QVERIFY(c.save);
    QCOMPARE(c.options.objectName, QStringLiteral("sdPerStat"));
    QCOMPARE(c.options.defaultSuffix, QStringLiteral("prs"));
    QCOMPARE(c.options.initialDir, QDir::currentPath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved file must match the loaded one byte for byte, so the header and the rows pass
    // through the store unchanged.
    QCOMPARE(f.readAll(), tcoder::test::TableBytes(3, 3, Triangle));
    QVERIFY(ts->boxes.calls.empty());
}

void TstMain::saveFailureReported() {
    load(tcoder::test::TableBytes(3, 3, Triangle));
    // The subdirectory does not exist, so the file cannot be created at all. The message differs
    // from that of a write that fails later, which saveUnderFileSizeLimit() covers.
    ts->chooser.answers.push_back(dir.filePath(QStringLiteral("нет/out.prs")));
    named<QAction>(main.get(), "Savetofile1")->trigger();
    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    QCOMPARE(ts->boxes.calls.front().text, QStringLiteral("Ошибка создания файла "));
    QCOMPARE(ts->boxes.calls.front().helpContext, 51);
}

// As at the program's start-up: the limit makes the save fail with its message, and the
// program (this test) lives on with the earlier file intact.
void TstMain::saveUnderFileSizeLimit() {
#ifdef _WIN32
    QSKIP(tcoder::test::skip::NoFileSizeLimit);
#else
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Once the signal
    // is ignored, the write returns an error instead, and the save can report it.
    tcoder::IgnoreFileSizeSignal();
    const QString path = dir.filePath(QStringLiteral("old.prs"));
    const QByteArray before = tcoder::test::TableBytes(1, 2, {{1, 2, 1}});
    QVERIFY(writeFile(path, before));
    load(tcoder::test::TableBytes(3, 3, Triangle));
    // Hidden files are listed too, so that a temporary file left behind by the failed save shows
    // up in the comparison below. The list is taken after load(), which writes t.prs itself.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. A process without privileges may raise it again up to the
    // hard limit, but could not raise a lowered hard limit.
    rlimit small = saved;
    small.rlim_cur = 20; // the table needs 44 bytes
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    ts->chooser.answers.push_back(path);
    named<QAction>(main.get(), "Savetofile1")->trigger();
    // The limit is restored before the outcome is checked: a failed QCOMPARE returns from the
    // function at once and would leave the limit on every later test in this process.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    QCOMPARE(ts->boxes.calls.front().text, QStringLiteral("Ошибка записи в файл "));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore); // no leftovers
#endif
}

void TstMain::calculateRestores_data() {
    QTest::addColumn<std::vector<TTransition>>("rows");
    QTest::addColumn<int>("states");
    QTest::addColumn<bool>("fails");
    QTest::newRow("run completes") << Triangle << 3 << false;
    // Rows 1→2 and 3→4 share no state, so the graph falls into two parts and the run stops with an
    // error.
    QTest::newRow("run fails: graph not connected")
        << std::vector<TTransition>{{1, 2, 1}, {3, 4, 1}} << 4 << true;
}

// A run uses up the store's table, and the window must put it back whether the run succeeds or
// fails. The state before the click is compared with the state after it, twice, since a second run
// works only if the first restored everything.
void TstMain::calculateRestores() {
    QFETCH(std::vector<TTransition>, rows);
    QFETCH(int, states);
    QFETCH(bool, fails);

    load(tcoder::test::TableBytes(int32_t(rows.size()), states, rows));
    // s refers to the live store, while tableBefore is a full copy; as a reference it would change
    // along with the table and the comparison would prove nothing.
    tcoder::Store& s = ts->store;
    const tcoder::RowTable tableBefore = s.Table;
    const int32_t codeLenBefore = s.CodeLen;
    const QStringList linesBefore = memoLines(*main);

    // Set only inside the callback, so it stays false when the run fails and no results are shown.
    bool backupHeld = false;
    // The callback runs in the middle of Calculate, the only moment when the backup can be seen in
    // use. Slots count from 1 in the store and from 0 in the vector, so WorkTable[1] is compared
    // with rows[0].
    presenter.onShowResults = [&] {
        // By now the run has cleared the store; the backup is what the error window saves.
        backupHeld = s.RowCount == 0 && s.EdCount == int32_t(rows.size()) &&
                     s.WorkTable[1] == rows.front() && s.WorkTable[2] == rows[1];
    };
    for (int round = 0; round < 2; ++round) { // at once again on the same table
        named<QPushButton>(main.get(), "BBCalculate")->click();

        // The counters are not reset between rounds: a good run expects 1 and then 2 showings and
        // no box, a failing run no showing and 1 and then 2 boxes.
        QCOMPARE(presenter.showResultsCalls, fails ? 0 : round + 1);
        QCOMPARE(backupHeld, !fails);
        QCOMPARE(ts->boxes.calls.size(), size_t(fails ? round + 1 : 0));
        if (fails) {
            const BoxCall& box = ts->boxes.calls.back();
            QCOMPARE(box.text, QStringLiteral("Ошибка в наборе данных"));
            QVERIFY(box.icon == MsgIcon::Error);
            QCOMPARE(box.buttons, MbOk | MbHelp);
            QCOMPARE(box.helpContext, 0);
        }
        // Every slot up to MaxRows is compared, not just the rows in use, so leftovers beyond
        // RowCount count as a difference too. The message gives the number of the slot.
        for (int32_t i = 1; i <= tcoder::MaxRows; ++i)
            QVERIFY2(s.Table[i] == tableBefore[i], qPrintable(QString::number(i)));
        QCOMPARE(s.RowCount, int32_t(rows.size()));
        QCOMPARE(s.StateCount, states);
        QCOMPARE(s.CodeLen, codeLenBefore);
        QCOMPARE(memoLines(*main), linesBefore);
        QCOMPARE(field(*main, "Edit1"), QString::number(states));
        QVERIFY(calculateEnabled(*main));
    }
}

void TstMain::editorOpenersCopyTable_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("button") << QStringLiteral("BBInpDta");
    QTest::newRow("double-click on the list") << QStringLiteral("Memo1");
    QTest::newRow("context menu") << QStringLiteral("N1");
}

// Each way of opening the editor must first copy the table into WorkTable, the copy that the
// editor works on. The check runs while the editor is open, and Cancel then has to leave the table
// as it was.
void TstMain::editorOpenersCopyTable() {
    QFETCH(QString, opener);
    load(tcoder::test::TableBytes(3, 3, Triangle));
    tcoder::Store& s = ts->store;
    s.Table[7] = {7, 7, 7}; // beyond RowCount: every slot is copied
    // Clearing the working copy first means that a match inside the editor can only come from the
    // copying done on opening.
    s.WorkTable.fill({0, 0, 0});

    bool copied = false;
    // The answerer is set up before the window opens, because the opener does not return until the
    // modal window is closed. A failed QVERIFY inside the lambda leaves only the lambda, so the
    // outcome is carried out in copied and checked afterwards.
    ModalAnswerer answerer(
        [&](QWidget* modal) {
            copied = s.WorkTable[1] == Triangle[0] && s.WorkTable[3] == Triangle[2] &&
                     s.WorkTable[7] == TTransition{7, 7, 7} && s.EdCount == 3;
            QVERIFY(clickChild(modal, QStringLiteral("Cancel")));
        },
        QStringLiteral("In_form"));
    if (opener == QLatin1String("BBInpDta")) {
        QTest::mouseClick(named<QPushButton>(main.get(), "BBInpDta"), Qt::LeftButton);
    } else if (opener == QLatin1String("Memo1")) {
        QWidget* view = named<QPlainTextEdit>(main.get(), "Memo1")->viewport();
        // The text area receives its mouse events through the viewport, so the double-click goes
        // there and not to the QPlainTextEdit itself.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 5));
    } else {
        popupAction(*main, "N1")->trigger();
    }
    QVERIFY(answerer.answered());
    QVERIFY(copied);
    QCOMPARE(s.RowCount, 3); // Cancel keeps the table
    QCOMPARE(memoLines(*main).size(), 3);
}

// Goes through the editor twice: first OK with one row deleted, then OK with an empty table. Both
// times the memo, the three fields and the enabled commands must follow what the editor handed
// back.
void TstMain::editorOkRefreshesWindow() {
    load(tcoder::test::TableBytes(3, 3, Triangle));
    ModalAnswerer answerer(
        [&](QWidget* modal) {
            QVERIFY(clickChild(modal, QStringLiteral("BBDel"))); // the last row goes
            QVERIFY(clickChild(modal, QStringLiteral("OK")));
        },
        QStringLiteral("In_form"));
    named<QPushButton>(main.get(), "BBInpDta")->click();
    QVERIFY(answerer.answered());
    QCOMPARE(memoLines(*main),
             (QStringList{QStringLiteral("1      2      5"), QStringLiteral("2      3      3")}));
    // The deleted row was 3→1, and 2→3 still names state 3. So the state count stays 3 and the
    // code length 2, while the row count drops from 3 to 2.
    QCOMPARE(field(*main, "Edit1"), QStringLiteral("3"));
    QCOMPARE(field(*main, "Edit2"), QStringLiteral("2"));
    QCOMPARE(field(*main, "Edit3"), QStringLiteral("2"));
    QVERIFY(calculateEnabled(*main));

    // An emptied table comes back as zeros and disables Calculate.
    ModalAnswerer again(
        [&](QWidget* modal) {
            // Clearing all rows asks for confirmation, so the answer has to be queued before the
            // button is clicked.
            ts->boxes.answers.push_back(MbOk);
            QVERIFY(clickChild(modal, QStringLiteral("BBClAll")));
            QVERIFY(clickChild(modal, QStringLiteral("OK")));
        },
        QStringLiteral("In_form"));
    named<QPushButton>(main.get(), "BBInpDta")->click();
    QVERIFY(again.answered());
    QVERIFY(memoLines(*main).isEmpty());
    // After an emptied table the fields read "0", unlike at the start, where enablingAfterStart()
    // expects them to be blank.
    for (const char* f : {"Edit1", "Edit2", "Edit3"})
        QCOMPARE(field(*main, f), QStringLiteral("0"));
    QVERIFY(!calculateEnabled(*main));
    QVERIFY(!popupAction(*main, "Save1")->isEnabled());
}

void TstMain::exitAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::newRow("no") << int(MbNo) << true;
    QTest::newRow("yes") << int(MbYes) << false;
}

void TstMain::exitAsks() {
    QFETCH(int, answer);
    QFETCH(bool, open);
    // The answer travels through the data table as an int, a type QVariant already knows, and is
    // turned back into a MsgButton here.
    ts->boxes.answers.push_back(MsgButton(answer));
    auto* exit = named<QAction>(main.get(), "Exit1");
    QVERIFY(named<QMenuBar>(main.get(), "MainMenu1")->actions().contains(exit));
    QVERIFY(!exit->menu()); // chosen straight from the menu bar
    exit->trigger();
    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    const BoxCall& box = ts->boxes.calls.front();
    QCOMPARE(box.text, QStringLiteral("Вы действительно желаете выйти ?"));
    QVERIFY(box.icon == MsgIcon::Confirmation);
    QCOMPARE(box.buttons, MbYes | MbNo);
    QCOMPARE(box.helpContext, 0);
    QCOMPARE(main->isVisible(), open);
}

void TstMain::helpAndAuthors() {
    named<QAction>(main.get(), "MIContens")->trigger();
    QCOMPARE(ts->help.calls.size(), size_t(1));
    QCOMPARE(ts->help.calls.front().kind, HelpCall::Contents);
    QCOMPARE(ts->help.calls.front().from.data(), main.get());

    // The answerer finds its window by object name, so a plain QDialog with the name F_Creators is
    // enough to check that the menu item opens whatever setAuthorsWindow() was given.
    QDialog authors;
    authors.setObjectName(QStringLiteral("F_Creators"));
    main->setAuthorsWindow(&authors);
    ModalAnswerer answerer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); },
                           QStringLiteral("F_Creators"));
    named<QAction>(main.get(), "MICreat")->trigger();
    QVERIFY(answerer.answered());
    QCOMPARE(main->property(prop::HelpContext).toInt(), 20);
}

void TstMain::keysAndShortcuts() {
    // Qt delivers shortcuts only to the active window, so the key presses below would do nothing
    // before activation.
    QVERIFY(waitActive(main.get()));
    QTest::keyClick(main.get(), Qt::Key_Escape);
    QVERIFY(main->isVisible()); // Esc does not end the program

    QTest::keyClick(main.get(), Qt::Key_L, Qt::AltModifier);
    QCOMPARE(ts->chooser.calls.size(), size_t(1));
    QVERIFY(!ts->chooser.calls.back().save);

    // Alt+S follows the state the file menu last set: enabled at start, off once the menu
    // has opened on an empty table.
    QTest::keyClick(main.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(ts->chooser.calls.size(), size_t(2));
    QVERIFY(ts->chooser.calls.back().save);
    // The table is still empty, so opening the menu switches the item off, and its shortcut with
    // it. The next Alt+S must leave the number of chooser calls at 2.
    emit named<QMenu>(main.get(), "Importexport1")->aboutToShow();
    QTest::keyClick(main.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(ts->chooser.calls.size(), size_t(2));

    ts->boxes.answers.push_back(MbNo);
    QTest::keyClick(main.get(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(ts->boxes.calls.size(), size_t(1));
    QCOMPARE(ts->boxes.calls.back().text, QStringLiteral("Вы действительно желаете выйти ?"));
    ts->boxes.answers.push_back(MbNo);
    // The menu mnemonic; keyClick() cannot send a key outside Latin-1.
    const QString ve = QStringLiteral("В");
    // The key code of a letter outside Latin-1 is its Unicode value: for the Cyrillic "В" that is
    // 0x0412. The text is passed along with the code, as a real keyboard event would carry it.
    QTest::sendKeyEvent(QTest::Press, main.get(), Qt::Key(ve.front().unicode()), ve,
                        Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, main.get(), Qt::Key(ve.front().unicode()), ve,
                        Qt::AltModifier);
    // Alt+D and the mnemonic each ask the exit question once, which makes two boxes, and both
    // answers are No, so the window has to stay.
    QCOMPARE(ts->boxes.calls.size(), size_t(2));
    QVERIFY(main->isVisible());
}

void TstMain::contextMenuOnBackgroundAndList_data() {
    QTest::addColumn<bool>("onList");
    QTest::newRow("background") << false;
    QTest::newRow("list") << true;
}

void TstMain::contextMenuOnBackgroundAndList() {
    QFETCH(bool, onList);
    QWidget* target = onList ? named<QPlainTextEdit>(main.get(), "Memo1")->viewport()
                             : named<QWidget>(main.get(), "ImgFon");
    // The background point lies on bare picture: the buttons end at x = 144, the memo starts at x
    // = 256 and the fields end above y = 85.
    const QPoint pos = onList ? QPoint(20, 20) : QPoint(160, 170);
    QVERIFY(target->rect().contains(pos));
    // The event carries the point twice, in the target's own coordinates and in screen
    // coordinates, since a popup is placed on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    auto* popup = named<QMenu>(main.get(), "PopupMenu1");
    // The popup may appear a little after the event is handled, so its visibility is waited for
    // and not tested just once.
    WAIT_VERIFY(popup->isVisible());
    QCOMPARE(popup->actions().size(), 3);
    popup->close();
}

void TstMain::layoutAndTexts() {
    auto* menuBar = named<QMenuBar>(main.get(), "MainMenu1");
    QWidget* client = named<QWidget>(main.get(), "clientArea");
    QCOMPARE(client->size(), QSize(440, 194));
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a menu bar 20 pixels high
    // at y = 0 has its bottom at 19, and the client area starts at 20.
    QCOMPARE(client->y(), menuBar->geometry().bottom() + 1);
    QCOMPARE(main->height(), menuBar->height() + 194);
    QCOMPARE(main->minimumSize(), main->maximumSize()); // not resizable
    QVERIFY(!(main->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(main->windowTitle(), QStringLiteral("Кодирование внутренних состояний автомата"));

    const struct {
        const char* name;
        QRect rect;
    } places[] = {
        {"Edit1", {208, 16, 41, 21}},    {"Edit2", {208, 40, 41, 21}},
        {"Edit3", {208, 64, 41, 21}},    {"Memo1", {256, 16, 177, 169}},
        {"BBInpDta", {8, 120, 137, 25}}, {"BBCalculate", {8, 144, 137, 25}},
        {"ImgFon", {0, 0, 440, 194}},
    };
    for (const auto& p : places)
        QCOMPARE(named<QWidget>(main.get(), p.name)->geometry(), p.rect);
    // Only the position of a label is fixed here; whether its box is large enough for the text is
    // checked further down. The first element spells out std::tuple and the other braces take
    // their type from it.
    for (const auto& [name, x, y] :
         {std::tuple{"Label3", 8, 22}, {"Label4", 8, 45}, {"Label5", 8, 70}, {"Label1", 264, 0}})
        QCOMPARE(named<QLabel>(main.get(), name)->pos(), QPoint(x, y));

    // Tab order.
    const char* order[] = {"BBInpDta", "BBCalculate", "Edit1", "Edit2", "Edit3", "Memo1"};
    // Six names give five neighbouring pairs, and i + 1 keeps the last access inside the array.
    // nextInFocusChain() also counts widgets that take no focus, so the pairs must be direct
    // neighbours in the chain.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QCOMPARE(named<QWidget>(main.get(), order[i])->nextInFocusChain(),
                 named<QWidget>(main.get(), order[i + 1]));

    // Captions, shortcuts and hints.
    const struct {
        const char* name;
        const char* text;
        const char* shortcut;
        const char* hint;
    } items[] = {
        {"Loadfromfile1", "Чтение из файла...", "Alt+L", "Считать данные из файла"},
        {"Savetofile1", "Запись в файл ...", "Alt+S", "Сохранить данные в файл"},
        {"MICreat", "Создатели", "", ""},
        {"MIContens", "Содержание", "", ""},
        {"Exit1", "&Выход", "Alt+D", "Выход из программы"},
        {"Load1", "Чтение из файла ...", "", ""},
        {"Save1", "Запись в файл...", "", ""},
        {"N1", "Изменить данные", "", ""},
    };
    for (const auto& it : items) {
        auto* a = main->findChild<QAction*>(QString::fromLatin1(it.name));
        // The pointer is checked first, as the lines below use it; the message names the missing
        // action, which the loop alone would not tell.
        QVERIFY2(a, it.name);
        // The captions and hints are Cyrillic UTF-8 literals. fromLatin1(), which is enough for
        // the object names, would turn each of their bytes into a character of its own.
        QCOMPARE(a->text(), QString::fromUtf8(it.text));
        QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(it.shortcut)));
        QCOMPARE(a->statusTip(), QString::fromUtf8(it.hint));
    }
    QCOMPARE(named<QMenu>(main.get(), "Importexport1")->title(), QStringLiteral("Импорт /Експорт"));
    QCOMPARE(named<QMenu>(main.get(), "Help1")->title(), QStringLiteral("Помощь"));
    QCOMPARE(named<QPushButton>(main.get(), "BBInpDta")->toolTip(),
             QStringLiteral("Ввод и редактирование данных"));
    QCOMPARE(named<QPushButton>(main.get(), "BBCalculate")->toolTip(),
             QStringLiteral("Кодирование состояний"));

    // No text may be cut off by its control.
    for (QLabel* l : main->findChildren<QLabel*>()) {
        // Labels that show only a picture have no text to measure.
        if (l->text().isEmpty())
            continue;
        const QSize need = l->fontMetrics().size(0, l->text());
        QVERIFY2(need.width() <= l->width() && need.height() <= l->height(),
                 qPrintable(l->objectName()));
    }
    for (QPushButton* b : main->findChildren<QPushButton*>()) {
        // Caption and icon stand side by side, with 12 pixels kept for the gap and the edges. In a
        // button 137 pixels wide that leaves 125 for both, so beside a 16-pixel icon the caption
        // may take 109.
        const int need = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 12;
        QVERIFY2(need <= b->width(), qPrintable(b->objectName()));
    }
}

WINDOW_TEST_MAIN(TstMain)
#include "tst_main.moc"
