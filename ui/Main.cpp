/*
 * Shows the store's Table with its three counts and starts editing, encoding, loading and saving.
 * Table is the current data, and WorkTable is a second copy that is refreshed from it before the
 * editor opens or a run starts. The editor writes Table itself and then accepts, which brings
 * mpShowEdited into play; loading fills the store and redraws through mpShowRes. The editor,
 * presenter and authors window come in through setters, are not owned here, and may still be null
 * when a command runs.
 */
#include "Main.h"

#include "Accessible.h"

#include "HelpContexts.h"
#include "Math_1.h"
#include "Questions.h"
#include "RunMessages.h"
#include "TableFile.h"
#include "ui_Main.h"

#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

TMain_form::TMain_form(Services& services, QWidget* parent)
    : Form(parent,
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
           tcoder::help::MainWindow),
      services_(services), ui(std::make_unique<Ui::TMain_form>()) {
    ui->setupUi(this);
    finishForm();
    layout()->setMenuBar(ui->MainMenu1);
    ui->Importexport1->menuAction()->setStatusTip(QStringLiteral("Работа с файлами"));

    // The context menu's actions share their slots with the menu bar and the button, so each
    // command has one implementation.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Load1 = PopupMenu1->addAction(QStringLiteral("Чтение из файла ..."));
    Load1->setObjectName(QStringLiteral("Load1"));
    Save1 = PopupMenu1->addAction(QStringLiteral("Запись в файл..."));
    Save1->setObjectName(QStringLiteral("Save1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Изменить данные"));
    N1->setObjectName(QStringLiteral("N1"));

    // A text edit receives its mouse events on the viewport, so a filter on Memo1 itself would
    // miss the double-click.
    ui->Memo1->viewport()->installEventFilter(this);
    caretWhileReaderListens(ui->Memo1);
    connect(ui->ImgFon, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupAt(ui->ImgFon, pos); });
    // For a scroll area Qt gives this position in viewport coordinates, so the viewport, not
    // Memo1, has to map it to the screen.
    connect(ui->Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupAt(ui->Memo1->viewport(), pos); });

    connect(this, &Form::opening, this, &TMain_form::FormActivate);
    connect(ui->BBInpDta, &QPushButton::clicked, this, &TMain_form::Button1Click);
    connect(N1, &QAction::triggered, this, &TMain_form::Button1Click);
    connect(ui->BBCalculate, &QPushButton::clicked, this, &TMain_form::Button2Click);
    connect(ui->Loadfromfile1, &QAction::triggered, this, &TMain_form::Loadfromfile1Click);
    connect(Load1, &QAction::triggered, this, &TMain_form::Loadfromfile1Click);
    connect(ui->Savetofile1, &QAction::triggered, this, &TMain_form::Savetofile1Click);
    connect(Save1, &QAction::triggered, this, &TMain_form::Savetofile1Click);
    connect(ui->Importexport1, &QMenu::aboutToShow, this, &TMain_form::Importexport1Click);
    connect(ui->Exit1, &QAction::triggered, this, &TMain_form::Exit1Click);
    connect(ui->MICreat, &QAction::triggered, this, &TMain_form::MICreatClick);
    connect(ui->MIContens, &QAction::triggered, this, &TMain_form::MIContensClick);
}

// Defined where Ui::TMain_form is complete, as the unique_ptr needs to delete it.
TMain_form::~TMain_form() = default;

void TMain_form::setEditor(QDialog* editor) {
    editor_ = editor;
    // The unique connection keeps a second call with the same editor from redrawing the table
    // twice for each OK.
    if (editor_)
        connect(editor_, &QDialog::accepted, this, &TMain_form::mpShowEdited, Qt::UniqueConnection);
}

void TMain_form::setPresenter(tcoder::ResultPresenter* presenter) {
    presenter_ = presenter;
}

void TMain_form::setAuthorsWindow(QDialog* authors) {
    authors_ = authors;
}

bool TMain_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Button1Click();
        // Returning true consumes the double-click, so the text edit does not also select a word.
        return true;
    }
    return Form::eventFilter(watched, event);
}

void TMain_form::popupAt(QWidget* source, const QPoint& pos) {
    PopupMenu1->popup(source->mapToGlobal(pos));
}

FileDialogOptions TMain_form::tableDialog(const QString& objectName) const {
    return {objectName, QStringLiteral("Таблицы состояния переходов *.prs|*.prs"),
            QStringLiteral("prs"), QDir::currentPath()};
}

void TMain_form::FormActivate() {
    ui->BBInpDta->setFocus();
    mpChkEnbl();
}

void TMain_form::mpChkEnbl() {
    // The menu bar's save action is not set here; Importexport1Click does that each time its menu
    // opens.
    const bool any = services_.store.RowCount != 0;
    Save1->setEnabled(any);
    ui->BBCalculate->setEnabled(any);
}

void TMain_form::mpShowTable(const QString& gap) {
    const tcoder::Store& s = services_.store;
    QStringList lines;
    // The clamp keeps the index within Table. With a gap of two spaces, a transition from 1 to 2
    // of weight 5 becomes "1  2  5".
    for (int32_t i = 1; i <= std::clamp(s.RowCount, 0, tcoder::MaxRows); ++i) {
        const tcoder::TTransition& r = s.Table[i];
        lines << QString::number(r.FromState) + gap + QString::number(r.ToState) + gap +
                     QString::number(r.Weight);
    }
    ui->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    ui->Edit2->setText(QString::number(s.RowCount));
    ui->Edit1->setText(QString::number(s.StateCount));
    ui->Edit3->setText(QString::number(s.CodeLen));
}

void TMain_form::mpShowRes() {
    mpShowTable(QStringLiteral("  "));
    mpChkEnbl();
}

// After the editor's OK: the table as it came back, six spaces apart.
void TMain_form::mpShowEdited() {
    // The buttons are left alone, because Button1Click calls mpChkEnbl once the editor has closed.
    mpShowTable(QStringLiteral("      "));
}

void TMain_form::Importexport1Click() {
    ui->Savetofile1->setEnabled(services_.store.RowCount != 0);
}

void TMain_form::Button1Click() {
    tcoder::Store& s = services_.store;
    // Must precede exec(), since the editor fills its grid from WorkTable on opening. Working on a
    // copy is also what lets Cancel leave Table as it was.
    s.WorkTable = s.Table;
    if (editor_)
        editor_->exec();
    // The editor may have taken the row count from 0 to some rows or back, so the commands are
    // enabled anew.
    mpChkEnbl();
}

void TMain_form::Button2Click() {
    tcoder::Store& s = services_.store;
    // WorkTable and EdCount serve as the backup of Table and RowCount during the run, and the two
    // Saved fields hold the other counts. The restore below therefore depends on the run leaving
    // WorkTable and EdCount unchanged.
    s.WorkTable = s.Table;
    SavedStateCount = s.StateCount;
    SavedCodeLen = s.CodeLen;
    s.EdCount = s.RowCount;
    try {
        // Thrown inside the try, so a missing presenter is reported with the same message as a run
        // that fails.
        if (!presenter_)
            throw tcoder::RunFailure();
        tcoder::RunEncoding(s, *presenter_, services_.decimalSeparator.toStdString());
    } catch (...) {
        services_.boxes.show(this, QString::fromUtf8(tcoder::text::RunFailed), MsgIcon::Error,
                             MbOk | MbHelp, tcoder::help::RunFailure);
    }
    // Reached after success and failure alike, because the catch does not rethrow; the table is
    // put back either way.
    s.Table = s.WorkTable;
    s.RowCount = s.EdCount;
    s.CodeLen = SavedCodeLen;
    s.StateCount = SavedStateCount;
    mpChkEnbl();
}

void TMain_form::Savetofile1Click() {
    // The lambda only writes to the path it is handed. It captures the store by reference and
    // saves Table, not WorkTable; CodeLen is not passed to the writer.
    saveToChosenFile(services_.chooser, services_.boxes, this,
                     tableDialog(QStringLiteral("sdPerStat")),
                     [&s = services_.store](const QString& path, tcoder::MessageSink& sink) {
                         tcoder::WriteTableFile(path, s.RowCount, s.StateCount, s.Table, sink);
                     });
}

void TMain_form::Loadfromfile1Click() {
    const auto path = services_.chooser.openFile(this, tableDialog(QStringLiteral("odPerStat")));
    // Without a chosen path the command ends with the table and the display unchanged.
    if (!path)
        return;
    BoxMessageSink sink(services_.boxes, this);
    // The window is redrawn only after a successful read. WorkTable needs no update here, because
    // editing and running both copy Table afresh.
    if (!tcoder::ReadTableFile(*path, services_.store, sink))
        return;
    mpShowRes();
}

void TMain_form::Exit1Click() {
    // Any answer but Yes keeps the window open. Closing it ends the exec() in
    // TForm2::Button1Click, which then finishes the start window as well.
    if (services_.boxes.show(this, tcoder::text::ExitQuestion, MsgIcon::Confirmation, MbYes | MbNo,
                             tcoder::help::NoTopic) == MbYes)
        close();
}

void TMain_form::MICreatClick() {
    // Does nothing until setAuthorsWindow has supplied a window.
    if (authors_)
        authors_->exec();
}

void TMain_form::MIContensClick() {
    services_.help.showContents(this);
}
