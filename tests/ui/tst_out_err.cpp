// The result and encoding-error windows as the run's presenter: which windows a run shows
// and in what order, and the two save commands.
#include "Math_1.h"
#include "ModalAnswerer.h"
#include "Out_U.h"
#include "Presenter.h"
#include "Recorders.h"
#include "ResultFile.h"
#include "TableFile.h"
#include "WindowTestMain.h"
#include "err.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using tcoder::TTransition;

// QTest::addColumn and QFETCH carry this vector through the meta-type system, so it must be
// declared here, at global scope and before the first use as a column type.
Q_DECLARE_METATYPE(std::vector<TTransition>)

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that needs
// the file to exist has to check for that separately.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the main window's Calculate leaves in the store before the run.
void prepareRun(tcoder::Store& s, const std::vector<TTransition>& rows, int32_t stateCount) {
    setTable(s, rows);
    s.StateCount = stateCount;
    // These copies read Table and RowCount, so they have to come after setTable has filled the
    // store.
    s.WorkTable = s.Table;
    s.EdCount = s.RowCount;
}

// Member order matters: the two forms are built from ts.services and the presenter from both
// forms, so ts must come first and the presenter last. Each test makes its own set, so recorded
// calls and store contents do not carry over between tests.
struct Windows {
    TestServices ts;
    TOut_form out{ts.services};
    TError_form error{ts.services};
    WindowPresenter presenter{out, error};

    void run() { tcoder::RunEncoding(ts.store, presenter, ","); }
};

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data supplies the rows for
// the slot it is named after. Q_OBJECT in a .cpp file is why the generated .moc is included at the
// end.
class TstOutErr : public QObject {
    Q_OBJECT

private slots:
    void runShowsWindowsInOrder_data();
    void runShowsWindowsInOrder();
    void resultSaveReplacesFile();
    void errorSaveWritesTableAsEntered();
    void cancelledSaveWritesNothing_data();
    void cancelledSaveWritesNothing();
    void windowsAsDescribed();
    void longResultsShownFromTheStart();
    void tabOrder_data();
    void tabOrder();
};

void TstOutErr::runShowsWindowsInOrder_data() {
    QTest::addColumn<std::vector<TTransition>>("rows");
    QTest::addColumn<int>("stateCount");
    QTest::addColumn<bool>("errorFirst");
    QTest::addColumn<QStringList>("lines"); // an empty entry: any 0/1 code
    QTest::addColumn<QString>("quality");

    // Line i holds the code of state i + 1. The states joined by a row get codes one bit apart: 01
    // to 00, 00 to 10, 10 to 11.
    QTest::newRow("every state coded")
        << std::vector<TTransition>{{1, 2, 5}, {2, 3, 3}, {3, 4, 1}} << 4 << false
        << QStringList{"01", "00", "10", "11"} << QStringLiteral("1,1111");
    // The rows touch states 1, 2 and 4 out of 4, so the third line must be "__" and the error
    // window comes first. The empty quality string skips that comparison.
    QTest::newRow("state 3 unused") << std::vector<TTransition>{{1, 2, 3}, {2, 4, 2}, {4, 1, 1}}
                                    << 4 << true << QStringList{"", "", "__", ""} << QString();
}

void TstOutErr::runShowsWindowsInOrder() {
    QFETCH(std::vector<TTransition>, rows);
    QFETCH(int, stateCount);
    QFETCH(bool, errorFirst);
    QFETCH(QStringList, lines);
    QFETCH(QString, quality);

    Windows w;
    prepareRun(w.ts.store, rows, stateCount);
    QStringList order;
    QStringList linesWhileErrorOpen;
    // Both answerers must exist before run(), which does not come back until the windows they
    // close are gone. A failing QVERIFY inside a lambda leaves only the lambda, not the test.
    ModalAnswerer onError(
        [&](QWidget* modal) {
            order << modal->objectName();
            // The result is filled already, but not shown yet.
            QVERIFY(!w.out.isVisible());
            // Kept for the comparison at the end, which shows that closing the error window did
            // not change the codes.
            linesWhileErrorOpen = w.out.codeLines();
            QVERIFY(clickChild(modal, QStringLiteral("BBOkey")));
        },
        QStringLiteral("Error_form"));
    QStringList shown;
    QString shownQuality;
    ModalAnswerer onResult(
        [&](QWidget* modal) {
            order << modal->objectName();
            shown = w.out.codeLines();
            shownQuality = named<QLineEdit>(modal, "K1")->text();
            QVERIFY(clickChild(modal, QStringLiteral("BBClose")));
        },
        QStringLiteral("Out_form"));

    w.run();

    const QStringList expectedOrder =
        errorFirst ? QStringList{"Error_form", "Out_form"} : QStringList{"Out_form"};
    // Comparing the whole list catches a missing, extra or swapped window. The size check after it
    // keeps shown[i] in range in the loop.
    QCOMPARE(order, expectedOrder);
    QCOMPARE(shown.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            QVERIFY2(!shown[i].contains(QLatin1Char('_')), qPrintable(shown[i]));
        else
            QCOMPARE(shown[i], lines[i]);
    }
    if (!quality.isEmpty())
        QCOMPARE(shownQuality, quality);
    if (errorFirst)
        QCOMPARE(linesWhileErrorOpen, shown);
    QVERIFY(!w.out.isVisible());
    QVERIFY(!w.error.isVisible());
}

void TstOutErr::resultSaveReplacesFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QString reference = dir.filePath(QStringLiteral("reference.txt"));
    Windows w;
    // One path per save, the same both times, so the second save meets the file left by the first.
    w.ts.chooser.answers = {path, path};
    auto* save = named<QPushButton>(&w.out, "BBSave");

    w.out.showCodes({"001", "000", "100", "010", "110"}, QStringLiteral("5,5116"));
    QTest::mouseClick(save, Qt::LeftButton);
    const QByteArray first = readAll(path);
    // Without a non-empty first file, the later check for leftover bytes would prove nothing.
    QVERIFY(!first.isEmpty());

    // A shorter second result: any byte left over from the first would show.
    w.out.showCodes({"1", "0"}, QStringLiteral("0"));
    QTest::mouseClick(save, Qt::LeftButton);

    // The reference file is written directly, with its own recorder, so w.ts.boxes holds only what
    // the window's saves raised. WriteResultFile takes the quality before the codes, the reverse
    // of showCodes.
    RecordingMessageBoxes quiet;
    BoxMessageSink sink(quiet, nullptr);
    QVERIFY(tcoder::WriteResultFile(reference, QStringLiteral("0"), {"1", "0"}, sink));
    QCOMPARE(readAll(path), readAll(reference));
    QVERIFY(w.ts.boxes.calls.empty());

    QCOMPARE(w.ts.chooser.calls.size(), size_t(2));
    const ChooserCall& call = w.ts.chooser.calls.front();
    QVERIFY(call.save);
    QCOMPARE(call.parent.data(), &w.out);
    QCOMPARE(call.options.objectName, QStringLiteral("sdSavRes"));
    QCOMPARE(call.options.filter, QStringLiteral("Файлы ррезультатов *.txt|*.txt"));
    QCOMPARE(call.options.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(call.options.initialDir, QDir::currentPath());
}

void TstOutErr::errorSaveWritesTableAsEntered() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entered.prs"));
    // Rows the run reorders in place (smaller state first, lighter edges first).
    const std::vector<TTransition> rows{{1, 2, 1}, {2, 4, 7}, {1, 4, 2}, {4, 2, 3}};
    Windows w;
    // No row names state 3 while the count is 4, which is what brings up the error window whose
    // save button is tested.
    prepareRun(w.ts.store, rows, 4);
    w.ts.chooser.answers = {path};
    bool saved = false;
    ModalAnswerer onError(
        [&](QWidget* modal) {
            QVERIFY(clickChild(modal, QStringLiteral("BBSavErr")));
            // Checked while the window is still open, so the file is known to come from the save
            // button and not from closing the window or ending the run.
            saved = QFile::exists(path);
            // The window stays open after saving.
            QVERIFY(modal->isVisible());
            QVERIFY(clickChild(modal, QStringLiteral("BBOkey")));
        },
        QStringLiteral("Error_form"));
    ModalAnswerer onResult([](QWidget* modal) { clickChild(modal, QStringLiteral("BBClose")); },
                           QStringLiteral("Out_form"));
    w.run();
    QVERIFY(onError.answered());
    QVERIFY(saved);
    QVERIFY(w.ts.boxes.calls.empty());

    const ChooserCall& call = w.ts.chooser.calls.at(0);
    QCOMPARE(call.options.objectName, QStringLiteral("sdErrSv"));
    QCOMPARE(call.options.filter, QStringLiteral("Таблицы состояния переходов |*.prs"));
    QCOMPARE(call.options.defaultSuffix, QStringLiteral("prs"));
    QCOMPARE(call.options.initialDir, QDir::currentPath());

    // Loading the file gives back the table as it was entered.
    tcoder::Store loaded;
    RecordingMessageBoxes quiet;
    BoxMessageSink sink(quiet, nullptr);
    QVERIFY(tcoder::ReadTableFile(path, loaded, sink));
    QVERIFY(quiet.calls.empty());
    QCOMPARE(loaded.RowCount, int32_t(rows.size()));
    QCOMPARE(loaded.StateCount, 4);
    // Table counts rows from 1: rows[0] is compared with Table[1], and rows[3], {4, 2, 3}, with
    // Table[4], its states still in the entered order.
    for (size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(loaded.Table[int32_t(i) + 1], rows[i]);
}

void TstOutErr::cancelledSaveWritesNothing_data() {
    QTest::addColumn<bool>("resultWindow");
    QTest::newRow("result window") << true;
    QTest::newRow("error window") << false;
}

void TstOutErr::cancelledSaveWritesNothing() {
    QFETCH(bool, resultWindow);
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    // The save dialogs start in the current directory, so a file written by mistake under a
    // default or relative name would land in this empty folder and be found below.
    QDir::setCurrent(dir.path());
    Windows w;
    prepareRun(w.ts.store, {{1, 2, 1}}, 2);
    w.out.showCodes({"1", "0"}, QStringLiteral("0"));
    // The two forms are different types, so one is cast to QDialog& to give the conditional a
    // common type; the reference then names the real window.
    QDialog& window = resultWindow ? static_cast<QDialog&>(w.out) : w.error;
    window.show();
    QVERIFY(
        clickChild(&window, resultWindow ? QStringLiteral("BBSave") : QStringLiteral("BBSavErr")));
    QDir::setCurrent(oldDir);

    // No answer was queued, which stands for a cancel. The single call proves the button did reach
    // the chooser, so the empty folder means something.
    QCOMPARE(w.ts.chooser.calls.size(), size_t(1));
    QVERIFY(window.isVisible());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(w.ts.boxes.calls.empty());
}

void TstOutErr::windowsAsDescribed() {
    Windows w;
    QCOMPARE(w.out.windowTitle(), QStringLiteral("Вывод результатов "));
    QCOMPARE(w.error.windowTitle(), QStringLiteral("Ошибка кодирования"));
    QCOMPARE(w.out.size(), QSize(217, 385));
    QCOMPARE(w.error.size(), QSize(341, 148));
    QVERIFY(w.out.windowFlags() & Qt::WindowContextHelpButtonHint);
    QVERIFY(!(w.error.windowFlags() & Qt::WindowContextHelpButtonHint));

    const QString message = named<QPlainTextEdit>(&w.error, "Memo1")->toPlainText();
    QCOMPARE(message.split(QLatin1Char('\n')),
             QStringList({"Произошла   ошибка   кодирования   и  одно (или несколько) ",
                          "состояний не были закодированы. Проверьте правильность ",
                          "входных данных. Если данные верны то сохраните результаты",
                          "работы        программы       для      последующего    анализа."}));

    // K1 keeps its text unselected when tabbed into.
    w.out.showCodes({"1", "0"}, QStringLiteral("0,25"));
    w.out.show();
    QVERIFY(waitActive(&w.out));
    // K1 comes just before BBClose in the tab cycle, so one Backtab reaches it. A QLineEdit
    // normally selects all its text when focus arrives this way, which is the behaviour ruled out
    // here.
    named<QPushButton>(&w.out, "BBClose")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    auto* k1 = named<QLineEdit>(&w.out, "K1");
    QCOMPARE(QApplication::focusWidget(), k1);
    QVERIFY(!k1->hasSelectedText());
    QVERIFY(named<QToolButton>(&w.out, "SBHelp")->focusPolicy() == Qt::NoFocus);
}

void TstOutErr::longResultsShownFromTheStart() {
    Windows w;
    QStringList lines;
    // All five-digit binary numbers from 00000 to 11111; 5, for example, becomes 00101.
    for (int i = 0; i < 32; ++i)
        lines << QString::number(i, 2).rightJustified(5, QLatin1Char('0'));
    auto* memo = named<QPlainTextEdit>(&w.out, "Memo1");
    auto* k1 = named<QLineEdit>(&w.out, "K1");
    for (int run = 0; run < 2; ++run) { // filled while hidden, as a run does, then shown
        w.out.showCodes(lines, QStringLiteral("666663,7778"));
        w.out.show();
        QVERIFY(waitExposed(&w.out));
        QCOMPARE(memo->verticalScrollBar()->value(), 0);
        // Unless the text overflows the view, a scroll position of 0 would hold trivially.
        QVERIFY(memo->verticalScrollBar()->maximum() > 0);
        QCOMPARE(memo->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);
        QCOMPARE(k1->cursorPosition(), 0);
        // Read to the end before the next run.
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
        w.out.hide();
    }

    // Tabbing into the field keeps its start in view.
    Windows fresh;
    fresh.out.showCodes(lines, QStringLiteral("666663,7778"));
    fresh.out.show();
    QVERIFY(waitActive(&fresh.out));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), named<QLineEdit>(&fresh.out, "K1"));
    QCOMPARE(named<QLineEdit>(&fresh.out, "K1")->cursorPosition(), 0);
}

void TstOutErr::tabOrder_data() {
    QTest::addColumn<bool>("resultWindow");
    QTest::addColumn<QStringList>("order"); // starting at the first, back to it
    QTest::newRow("result window")
        << true << QStringList{"BBClose", "BBSave", "Memo1", "K1", "BBClose"};
    QTest::newRow("error window") << false << QStringList{"BBOkey", "BBSavErr", "Memo1", "BBOkey"};
}

// Focus is set on the first name explicitly, then Tab is pressed once for each remaining name. The
// error window's four entries take three presses, and ending on BBOkey again shows that the cycle
// closes without passing any other widget.
void TstOutErr::tabOrder() {
    QFETCH(bool, resultWindow);
    QFETCH(QStringList, order);
    Windows w;
    QDialog& window = resultWindow ? static_cast<QDialog&>(w.out) : w.error;
    window.show();
    QVERIFY(waitActive(&window));
    window.findChild<QWidget*>(order.front())->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

WINDOW_TEST_MAIN(TstOutErr)
#include "tst_out_err.moc"
