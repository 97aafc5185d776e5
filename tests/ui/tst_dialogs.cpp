// The real message boxes and file dialogs, answered by the modal answerer.
#include "HelpViewer.h"
#include "ModalAnswerer.h"
#include "Recorders.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <bit>

// Checks the program's message boxes and file dialogs through the classes that show them. In all
// but one test a ModalAnswerer is set up before the blocking call. Its callback runs while the
// dialog is open, copies what the dialog shows into locals of the test and then closes it. The
// blocking call returns after that, and the test compares its result and the copied values with
// the expected ones. The order matters: the call waits for an answer, so the answerer has to exist
// first. The remaining test looks at how a file failure becomes a box, and uses a recorder that
// shows nothing.
class TstDialogs : public QObject {
    Q_OBJECT

private slots:
    void answersAndEscape_data();
    void answersAndEscape();
    void helpKeepsBoxOpen();
    void boxShowsLineBreaks();
    void sinkShowsErrorWithHelp_data();
    void sinkShowsErrorWithHelp();
    void fileDialogSettings_data();
    void fileDialogSettings();
    void fileDialogCancel();
};

// The rows fix what Esc means for each set of buttons: No for Yes and No, Cancel for OK and
// Cancel, and OK where the other button is Help and nothing stands for a refusal. The values are
// cast to int because Qt Test checks the type of each value against its column.
void TstDialogs::answersAndEscape_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("click"); // a QMessageBox::StandardButton, or 0 for Esc
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");

    QTest::newRow("yes") << (MbYes | MbNo) << int(QMessageBox::Yes) << int(MbYes)
                         << int(QMessageBox::Question);
    QTest::newRow("no") << (MbYes | MbNo) << int(QMessageBox::No) << int(MbNo)
                        << int(QMessageBox::Question);
    QTest::newRow("esc answers No")
        << (MbYes | MbNo) << 0 << int(MbNo) << int(QMessageBox::Question);
    QTest::newRow("ok") << (MbOk | MbCancel) << int(QMessageBox::Ok) << int(MbOk)
                        << int(QMessageBox::Warning);
    QTest::newRow("esc answers Cancel")
        << (MbOk | MbCancel) << 0 << int(MbCancel) << int(QMessageBox::Warning);
    QTest::newRow("esc closes OK+Help")
        << (MbOk | MbHelp) << 0 << int(MbOk) << int(QMessageBox::Critical);
}

void TstDialogs::answersAndEscape() {
    QFETCH(int, buttons);
    QFETCH(int, click);
    QFETCH(int, answer);
    QFETCH(int, icon);

    RecordingHelpRequests help;
    QtMessageBoxes boxes(help);
    // No icon of QMessageBox has the value -1, so a callback that stops before reading the icon
    // fails the comparison below.
    int seenIcon = -1;
    QStringList seenButtons;
    // A QVERIFY in here leaves the lambda and not the test, which is why the results are copied
    // out and compared again after show() has returned.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seenIcon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seenButtons << QString::number(box->standardButton(b));
        // Zero can stand for Esc because it is QMessageBox::NoButton, which no real button
        // carries.
        if (click)
            QVERIFY(clickBoxButton(modal, click));
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    // The rows name Qt's icon, and it is turned into the program's own here. The box has to turn
    // it back: Critical goes in as MsgIcon::Error and must be seen as Critical again. Anything but
    // Critical and Warning becomes Confirmation, which fits the Question rows.
    const MsgIcon ourIcon = icon == QMessageBox::Critical  ? MsgIcon::Error
                            : icon == QMessageBox::Warning ? MsgIcon::Warning
                                                           : MsgIcon::Confirmation;
    const MsgButton got = boxes.show(nullptr, QStringLiteral("Текст"), ourIcon, buttons, 0);
    QVERIFY(answerer.answered());
    QCOMPARE(int(got), answer);
    QCOMPARE(seenIcon, icon);
    // Each button is one bit of the set, so the number of set bits is the number of buttons
    // expected: MbYes | MbNo has two. The cast is needed because std::popcount takes unsigned
    // types.
    QCOMPARE(seenButtons.size(), std::popcount(unsigned(buttons)));
    // Closing the box must not ask for help, and that includes Esc in the row that has a Help
    // button.
    QVERIFY(help.calls.empty());
}

// Presses Help, then F1, then OK in one box. The first two must each ask for topic 51 and leave
// the box open, so show() returns through OK and exactly two requests are recorded.
void TstDialogs::helpKeepsBoxOpen() {
    RecordingHelpRequests help;
    QtMessageBoxes boxes(help);
    HelpKeyFilter f1(help);
    // Installed on the application, the filter also sees the keys of the box that show() opens
    // later. Qt drops it again when f1 is destroyed at the end of the test.
    qApp->installEventFilter(&f1);
    bool openAfterHelp = false;
    bool openAfterF1 = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        QVERIFY(clickBoxButton(modal, QMessageBox::Help));
        // Lets queued events run first, so that a close that was merely posted would show in the
        // visibility read next.
        QApplication::processEvents();
        openAfterHelp = modal->isVisible();
        QTest::keyClick(modal, Qt::Key_F1);
        QApplication::processEvents();
        openAfterF1 = modal->isVisible();
        QVERIFY(clickBoxButton(modal, QMessageBox::Ok));
    });
    const MsgButton got = boxes.show(nullptr, QStringLiteral("Ошибка открытия файла "),
                                     MsgIcon::Error, MbOk | MbHelp, 51);
    QCOMPARE(got, MbOk);
    QVERIFY(openAfterHelp);
    QVERIFY(openAfterF1);
    QCOMPARE(help.calls.size(), size_t(2));
    for (const HelpCall& c : help.calls) {
        QCOMPARE(c.kind, HelpCall::Topic);
        QCOMPARE(c.context, 51);
    }
    QCOMPARE(answerer.modal() == nullptr, true); // the box is gone after show()
}

// The text goes in with a bare carriage return between its two lines and must stand in the box
// with a line feed in that place, the rest unchanged.
void TstDialogs::boxShowsLineBreaks() {
    RecordingHelpRequests help;
    QtMessageBoxes boxes(help);
    QString shown;
    ModalAnswerer answerer([&](QWidget* modal) {
        shown = qobject_cast<QMessageBox*>(modal)->text();
        QVERIFY(clickBoxButton(modal, QMessageBox::Cancel));
    });
    boxes.show(nullptr, QStringLiteral("Внимание все данные\rиз таблицы будут утеряны"),
               MsgIcon::Warning, MbOk | MbCancel, 0);
    QCOMPARE(shown, QStringLiteral("Внимание все данные\nиз таблицы будут утеряны"));
}

// Every file failure as the windows show it: its text, the error icon, OK and Help, and the
// help topic of file messages.
void TstDialogs::sinkShowsErrorWithHelp_data() {
    QTest::addColumn<tcoder::FileFailure>("failure");
    QTest::addColumn<QString>("text");
    // The texts end in a space, and the comparison is exact, so the space is part of what is
    // expected.
    QTest::newRow("create") << tcoder::FileFailure::CannotCreate
                            << QStringLiteral("Ошибка создания файла ");
    QTest::newRow("write") << tcoder::FileFailure::CannotWrite
                           << QStringLiteral("Ошибка записи в файл ");
    QTest::newRow("open") << tcoder::FileFailure::CannotOpen
                          << QStringLiteral("Ошибка открытия файла ");
    QTest::newRow("read") << tcoder::FileFailure::CannotRead
                          << QStringLiteral("Ошибка чтения из файла ");
}

void TstDialogs::sinkShowsErrorWithHelp() {
    QFETCH(tcoder::FileFailure, failure);
    QFETCH(QString, text);
    RecordingMessageBoxes boxes;
    // Not shown; it serves as the address by which the recorded call's parent is recognised.
    QWidget parent;
    BoxMessageSink sink(boxes, &parent);
    sink.failed(failure);
    QCOMPARE(boxes.calls.size(), size_t(1));
    const BoxCall& c = boxes.calls.front();
    QCOMPARE(c.parent.data(), &parent);
    QCOMPARE(c.text, text);
    QVERIFY(c.icon == MsgIcon::Error);
    QCOMPARE(c.buttons, MbOk | MbHelp);
    QCOMPARE(c.helpContext, 51);
}

// A filter is written as description, bar, pattern. The "shown" column holds what is left of it in
// the dialog's list: the part before the bar, and in the last row without the space that ends it.
void TstDialogs::fileDialogSettings_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("shown"); // the filter as the dialog shows it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedName");
    const QString tables = QStringLiteral("Таблицы состояния переходов *.prs|*.prs");
    QTest::newRow("save adds suffix")
        << true << tables << "prs" << QStringLiteral("Таблицы состояния переходов *.prs")
        << QStringLiteral("таблица") << QStringLiteral("таблица.prs");
    // The directory is a fresh temporary one, so this file does not exist, and openFile() must
    // still return its name.
    QTest::newRow("open accepts a missing file")
        << false << tables << "prs" << QStringLiteral("Таблицы состояния переходов *.prs")
        << QStringLiteral("нет.prs") << QStringLiteral("нет.prs");
    QTest::newRow("result file") << true << QStringLiteral("Файлы ррезультатов *.txt|*.txt")
                                 << "txt" << QStringLiteral("Файлы ррезультатов *.txt")
                                 << QStringLiteral("итог") << QStringLiteral("итог.txt");
    QTest::newRow("error window's table, no pattern in the description")
        << true << QStringLiteral("Таблицы состояния переходов |*.prs") << "prs"
        << QStringLiteral("Таблицы состояния переходов") << QStringLiteral("т")
        << QStringLiteral("т.prs");
}

// Opens the real dialog in an empty directory, reads its settings from the widgets inside it,
// types a name and accepts. Afterwards both the settings and the returned path are compared.
void TstDialogs::fileDialogSettings() {
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, expectedName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const FileDialogOptions options{save ? QStringLiteral("sdPerStat")
                                         : QStringLiteral("odPerStat"),
                                    filter, suffix, dir.path()};
    QtFileChooser chooser;
    QString name, directory, shownFilter, selectedFilter;
    QStringList offered;
    // Both start with the value that fails below, so a callback that stops early cannot pass for a
    // dialog with the right options.
    bool native = true, confirms = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        name = dialog->objectName();
        directory = dialog->directory().absolutePath();
        // This name and "fileNameEdit" belong to the widgets of Qt's own dialog. A native dialog
        // has no such children, and the lookup would fail.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        for (int i = 0; i < types->count(); ++i)
            offered << types->itemText(i);
        // The combo box tells what the user reads, the model which patterns are applied to the
        // listing. Both are checked, as one could be right without the other.
        auto* files = dialog->findChild<QFileSystemModel*>();
        QVERIFY(files);
        selectedFilter = files->nameFilters().join(QLatin1Char(' '));
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // As a user does: wait until the name field has the focus, type, press Enter.
        // (selectFile() would race with the window's activation: once the field has the
        // focus, it leaves the field's text alone.)
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        WAIT_VERIFY(nameEdit->hasFocus());
        typeText(nameEdit, typed);
        QCOMPARE(nameEdit->text(), typed);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    const auto chosen =
        save ? chooser.saveFile(nullptr, options) : chooser.openFile(nullptr, options);
    QVERIFY(answerer.answered());
    QCOMPARE(name, options.objectName);
    QCOMPARE(directory, QDir(dir.path()).absolutePath());
    // The description once, without the pattern repeated after it; the pattern still filters.
    QCOMPARE(offered, QStringList{shown});
    QCOMPARE(selectedFilter, QStringLiteral("*.") + suffix);
    QVERIFY(!native);
    QVERIFY(!confirms);
    // Must come before the two lines that dereference the result: a failed QVERIFY leaves the
    // test, so they are reached with a value present.
    QVERIFY(chosen.has_value());
    // Typing "таблица" with the suffix "prs" must give "таблица.prs", while "нет.prs" already has
    // its suffix and must not get a second one.
    QCOMPARE(QFileInfo(*chosen).fileName(), expectedName);
    QCOMPARE(QFileInfo(*chosen).absolutePath(), QDir(dir.path()).absolutePath());
}

// A cancelled dialog must give an empty optional, not a path that happens to be empty. The options
// also leave the suffix empty here.
void TstDialogs::fileDialogCancel() {
    QtFileChooser chooser;
    ModalAnswerer answerer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    const auto chosen = chooser.openFile(
        nullptr, {QStringLiteral("odPerStat"), QStringLiteral("Все|*"), {}, QDir::tempPath()});
    QVERIFY(answerer.answered());
    QVERIFY(!chosen.has_value());
}

WINDOW_TEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
