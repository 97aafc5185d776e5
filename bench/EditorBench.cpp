// The table editor's commands on a full-size table, each timed up to the painted window:
// the command itself, then the events it posted (layout and repaint) until none are left.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "Dialogs.h"
#include "HelpRequests.h"
#include "In_u.h"
#include "Program.h"
#include "Services.h"
#include "Store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Answers a message box at once, since a modal one would wait for a user and stop the run.
class OkBoxes : public MessageBoxes {
public:
    MsgButton show(QWidget*, const QString&, MsgIcon, int, int) override { return MbOk; }
};

// Returns no name, as a cancelled file dialog would, and opens no window.
class NoFiles : public FileChooser {
public:
    std::optional<QString> openFile(QWidget*, const FileDialogOptions&) override { return {}; }
    std::optional<QString> saveFile(QWidget*, const FileDialogOptions&) override { return {}; }
};

class NoHelp : public HelpRequests {
public:
    void showTopic(QWidget*, int) override {}
    void showPopup(QWidget*, int, QPoint) override {}
    void showContents(QWidget*) override {}
};

// One editor for the whole run, as the program keeps one.
struct Bench {
    // Members are initialised in the order of declaration: services is built from the five values
    // above and beside it, and the editor from services. The editor must stay last, so that it is
    // also the first to be destroyed.
    tcoder::Store store;
    OkBoxes boxes;
    NoFiles files;
    NoHelp help;
    Services services{store, boxes, files, help, QStringLiteral(",")};
    TIn_form editor{services};

    // The table as the main window hands it over: rows 1..n, state numbers up to 32.
    void setTable(int32_t rows) {
        // Rows count from 1. The first two numbers stay within 1..32 and the third within 1..9:
        // row 1 is {2, 8, 2} and row 32 is {1, 1, 6}.
        for (int32_t i = 1; i <= rows; ++i)
            store.Table[i] = {i % 32 + 1, (i * 7) % 32 + 1, i % 9 + 1};
        store.RowCount = rows;
        // Copied after the fill, so that both tables start out equal.
        store.WorkTable = store.Table;
    }
    // Hidden first, because show() does nothing to a window that is already visible; the table is
    // replaced while the editor is off the screen.
    void open(int32_t rows) {
        editor.hide();
        setTable(rows);
        editor.show();
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }
    // Finds the button by its object name, which must exist in the editor, as the pointer is used
    // unchecked. click() runs the connected slots before it returns, and settle() then handles
    // what they posted.
    void press(const char* name) {
        editor.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
        settle();
    }
};

// Benchmark functions receive nothing but their state, so the editor reaches them through this
// pointer. main sets it before any of them runs.
Bench* bench = nullptr;

int32_t rows(const benchmark::State& state) {
    return static_cast<int32_t>(state.range(0));
}

// The table is filled once, off the clock. Hiding is untimed too, but needed so that the next
// show() starts from a hidden window.
void BM_EditorOpen(benchmark::State& state) {
    bench->setTable(rows(state));
    for (auto _ : state) {
        bench->editor.show();
        Bench::settle();
        state.PauseTiming();
        bench->editor.hide();
        Bench::settle();
        state.ResumeTiming();
    }
}

// Starts one row short, so the timed Add brings the table to its full size; the untimed delete
// makes room for the next one.
void BM_EditorAdd(benchmark::State& state) {
    bench->open(rows(state) - 1);
    for (auto _ : state) {
        bench->press("BBAdd");
        state.PauseTiming();
        bench->press("BBDel");
        state.ResumeTiming();
    }
}

// The reverse of the Add benchmark: the table starts full, and the untimed Add puts back a row so
// that each timed delete meets the same size.
void BM_EditorDelete(benchmark::State& state) {
    bench->open(rows(state));
    for (auto _ : state) {
        bench->press("BBDel");
        state.PauseTiming();
        bench->press("BBAdd");
        state.ResumeTiming();
    }
}

// Next, Prev and a click on a visible row in turn.
void BM_EditorRowChange(benchmark::State& state) {
    bench->open(rows(state));
    auto* grid = bench->editor.findChild<QTableView*>(QStringLiteral("SGData"));
    int step = 0;
    for (auto _ : state) {
        switch (step++ % 3) {
        case 0:
            bench->press("Prev");
            break;
        case 1:
            bench->press("Next");
            break;
        default: {
            // The third row from the end, in column 1. Two rows lie below it, one for each of the
            // untimed Next presses that follow: with 10 rows the click lands on index 7, and the
            // presses lead on to 9.
            const QModelIndex row = grid->model()->index(grid->model()->rowCount() - 3, 1);
            // visualRect is in the coordinates of the viewport, which is also the widget that
            // receives a view's mouse events, so the click is sent there and not to the grid.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
            Bench::settle();
            state.PauseTiming();
            bench->press("Next");
            bench->press("Next");
            state.ResumeTiming();
        }
        }
    }
}

// Clearing empties the table, so it is filled and the editor shown again off the clock before the
// next iteration.
void BM_EditorClear(benchmark::State& state) {
    bench->open(rows(state));
    for (auto _ : state) {
        bench->press("BBClAll");
        state.PauseTiming();
        bench->open(rows(state));
        state.ResumeTiming();
    }
}

} // namespace

// The platform variable must be set before QApplication is constructed, as Qt picks its platform
// plugin there. The benchmark library takes its own flags out of argv first, and whatever is left
// over ends the program with status 1.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    prepareWindows(); // as the program starts
    // Created after the application and so destroyed before it, as widgets must be.
    auto owner = std::make_unique<Bench>();
    bench = owner.get();
    // Real time is used so that waiting counts as well as processor time. Of the five repetitions
    // only the aggregates, such as mean and median, are printed.
    for (auto* b : {benchmark::RegisterBenchmark("BM_EditorOpen", BM_EditorOpen),
                    benchmark::RegisterBenchmark("BM_EditorAdd", BM_EditorAdd),
                    benchmark::RegisterBenchmark("BM_EditorDelete", BM_EditorDelete),
                    benchmark::RegisterBenchmark("BM_EditorRowChange", BM_EditorRowChange),
                    benchmark::RegisterBenchmark("BM_EditorClear", BM_EditorClear)})
        b->Arg(tcoder::MaxRows)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
