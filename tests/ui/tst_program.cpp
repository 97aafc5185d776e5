// The program as start-up builds it: six hidden windows, the start window in its place,
// and the main window wired to the editor, the result windows and the authors window.
#include "In_u.h"
#include "Intro.h"
#include "Main.h"
#include "ModalAnswerer.h"
#include "Out_U.h"
#include "Program.h"
#include "Store.h"
#include "UAbout.h"
#include "err.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

class TstProgram : public QObject {
    Q_OBJECT

private slots:
    void windowsCreatedHidden();
    void mainWindowCommandsOpenPartners_data();
    void mainWindowCommandsOpenPartners();
    void okThroughMainWindowToTheEnd();
    void f1InMainWindowOpensItsTopic();
    void windowsOpenInTheirPlace_data();
    void windowsOpenInTheirPlace();
    void helpAnswersUnderModalWindows_data();
    void helpAnswersUnderModalWindows();
};

namespace {

// The help window is open and takes clicks: its contents button, then its back arrow.
void checkHelpAnswers(HelpViewer& help, const char* where) {
    QWidget* w = help.window();
    QVERIFY2(w && w->isVisible(), where);
    const QString before = help.currentTopic();
    QVERIFY2(before != QLatin1String("contents"), where);
    // A user's click comes after what the opening of the modal window posted; the answerer
    // may run before it (it does under Wine), so that comes first here too.
    QCoreApplication::sendPostedEvents();
    clickThroughWindow(named<QPushButton>(w, "HelpContents"));
    QVERIFY2(help.currentTopic() == QLatin1String("contents"), where);
    clickThroughWindow(named<QToolButton>(w, "HelpBack"));
    QVERIFY2(help.currentTopic() == before, where);
}

// ...and it takes keys too: once made active, Esc closes it.
void checkHelpClosesWithEscape(HelpViewer& help) {
    if (QTest::currentTestFailed())
        return; // a window that took no click would never take the keys either
    QWidget* w = help.window();
    w->activateWindow();
    QVERIFY(waitFocusWindow(w));
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

} // namespace

void TstProgram::windowsCreatedHidden() {
    Program program;
    const QList<QWidget*> windows{&program.Form2(),    &program.Main_form(),
                                  &program.In_form(),  &program.Error_form(),
                                  &program.Out_form(), &program.F_Creators()};
    QStringList names;
    for (QWidget* w : windows) {
        names << w->objectName();
        QVERIFY(!w->isVisible());
    }
    QCOMPARE(names, QStringList(
                        {"Form2", "Main_form", "In_form", "Error_form", "Out_form", "F_Creators"}));

    program.start();
    QVERIFY(program.Form2().isVisible());
    QCOMPARE(program.Form2().frameGeometry().topLeft(), QPoint(259, 182));
    for (QWidget* w : windows.mid(1))
        QVERIFY(!w->isVisible());
    // Start-up pointed the help at the recorded place: here the build
    // tree's settings file, which names the build's share folder.
    QCOMPARE(QFileInfo(program.help().helpFile()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/../../share/tcoder/Help/Help.hlp"))
                 .canonicalFilePath());
}

void TstProgram::mainWindowCommandsOpenPartners_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("opens");
    QTest::newRow("input data") << "Button1Click"
                                << "In_form";
    QTest::newRow("calculate") << "Button2Click"
                               << "Out_form";
    QTest::newRow("creators") << "MICreatClick"
                              << "F_Creators";
}

void TstProgram::mainWindowCommandsOpenPartners() {
    QFETCH(QString, command);
    QFETCH(QString, opens);
    Program program;
    tcoder::Store& s = program.store();
    s.Table[1] = {1, 2, 5};
    s.Table[2] = {2, 3, 3};
    s.RowCount = 2;
    s.StateCount = 3;
    s.CodeLen = 2;
    program.Main_form().show();
    ModalAnswerer answer([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, opens);
    QVERIFY(QMetaObject::invokeMethod(&program.Main_form(), command.toLatin1().constData()));
    QVERIFY(answer.answered());
    QCOMPARE(answer.modalObjectName(), opens);
    if (opens == QLatin1String("Out_form")) {
        QCOMPARE(program.Out_form().codeLines(), QStringList({"01", "00", "10"}));
        // The run's backup is back in place.
        QCOMPARE(s.RowCount, 2);
        QCOMPARE(s.StateCount, 3);
    }
    program.Main_form().hide();
}

void TstProgram::okThroughMainWindowToTheEnd() {
    Program program;
    program.start();
    QSignalSpy finished(&program.Form2(), &QDialog::finished);
    ModalAnswerer answer([](QWidget* w) { w->close(); }, QStringLiteral("Main_form"));
    QTest::mouseClick(program.Form2().findChild<QLabel*>(QStringLiteral("LbOk")), Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(finished.size(), 1);
    QVERIFY(!program.Form2().isVisible());
    QVERIFY(!program.Main_form().isVisible());
}

void TstProgram::f1InMainWindowOpensItsTopic() {
    Program program;
    program.Main_form().show();
    QTest::keyClick(program.Main_form().findChild<QPushButton*>(QStringLiteral("BBInpDta")),
                    Qt::Key_F1);
    QVERIFY(program.help().window() && program.help().window()->isVisible());
    QCOMPARE(program.help().currentTopic(), QStringLiteral("20"));
    QVERIFY(program.help().browser()->toPlainText().trimmed().startsWith(
        QStringLiteral("Основное окно")));
    program.Main_form().hide();
}

void TstProgram::windowsOpenInTheirPlace_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("onScreen"); // centred on the screen, else on the main window
    QTest::newRow("editor") << "In_form" << false;
    QTest::newRow("result window") << "Out_form" << false;
    QTest::newRow("error window") << "Error_form" << false;
    QTest::newRow("authors window") << "F_Creators" << true;
}

// Every showing at the same place, centred with its frame: on the main window, or on the
// screen; shown again after the main window has moved, on the main window where it is now.
void TstProgram::windowsOpenInTheirPlace() {
    QFETCH(QString, window);
    QFETCH(bool, onScreen);
    Program program;
    QWidget& main = program.Main_form();
    auto* w = main.findChild<QDialog*>(window);
    QVERIFY(w);
    const QRect screen = main.screen()->availableGeometry();
    for (const QPoint mainAt : {QPoint(30, 40), QPoint(30, 40), QPoint(300, 200)}) {
        main.move(mainAt);
        main.show();
        QVERIFY(waitExposed(&main));
        w->show();
        QVERIFY(waitExposed(w));
        const QPoint centre = w->frameGeometry().center();
        const QPoint wanted = onScreen ? screen.center() : main.frameGeometry().center();
        QVERIFY2((centre - wanted).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("centred at %1,%2, not %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(wanted.x())
                                .arg(wanted.y())));
        w->hide();
        main.hide();
    }
}

void TstProgram::helpAnswersUnderModalWindows_data() {
    QTest::addColumn<QString>("sequence");
    QTest::newRow("help from the start window, then OK") << "start";
    QTest::newRow("help from the main window, then the editor") << "editor";
    QTest::newRow("help from the main window, then Calculate") << "calculate";
    QTest::newRow("help from the error window, then its OK") << "error";
}

// The help window is a window of its own: whatever modal window opens after it, it keeps
// answering.
void TstProgram::helpAnswersUnderModalWindows() {
    QFETCH(QString, sequence);
    Program program;
    tcoder::Store& s = program.store();
    // State 4 is in no row, so that Calculate shows the error window before the result.
    s.Table[1] = {1, 2, 5};
    s.Table[2] = {2, 3, 3};
    s.RowCount = 2;
    s.StateCount = sequence == QLatin1String("start") ? 3 : 4;
    s.CodeLen = 2;
    HelpViewer& help = program.help();
    program.start();
    QVERIFY(waitActive(&program.Form2()));
    if (sequence == QLatin1String("start"))
        QTest::keyClick(&program.Form2(), Qt::Key_F1);

    bool reached = false;
    ModalAnswerer onMain(
        [&](QWidget* main) {
            if (sequence == QLatin1String("start")) {
                checkHelpAnswers(help, "under the main window");
                checkHelpClosesWithEscape(help);
                reached = true;
            } else if (sequence == QLatin1String("editor")) {
                QTest::keyClick(main, Qt::Key_F1);
                ModalAnswerer onEditor(
                    [&](QWidget* editor) {
                        checkHelpAnswers(help, "under the editor");
                        checkHelpClosesWithEscape(help);
                        reached = true;
                        static_cast<QDialog*>(editor)->reject();
                    },
                    QStringLiteral("In_form"));
                clickThroughWindow(named<QPushButton>(main, "BBInpDta"));
            } else {
                if (sequence == QLatin1String("calculate"))
                    QTest::keyClick(main, Qt::Key_F1);
                ModalAnswerer onResult(
                    [&](QWidget* result) {
                        checkHelpAnswers(help, "under the result window");
                        checkHelpClosesWithEscape(help);
                        reached = true;
                        static_cast<QDialog*>(result)->reject();
                    },
                    QStringLiteral("Out_form"));
                ModalAnswerer onError(
                    [&](QWidget* error) {
                        if (sequence == QLatin1String("error"))
                            clickThroughWindow(named<QToolButton>(error, "SBHelp"));
                        checkHelpAnswers(help, "under the error window");
                        clickThroughWindow(named<QPushButton>(error, "BBOkey"));
                    },
                    QStringLiteral("Error_form"));
                clickThroughWindow(named<QPushButton>(main, "BBCalculate"));
                QVERIFY(onError.answered());
            }
            static_cast<QDialog*>(main)->done(QDialog::Rejected);
        },
        QStringLiteral("Main_form"));
    clickThroughWindow(named<QLabel>(&program.Form2(), "LbOk"));
    QVERIFY(onMain.answered());
    QVERIFY(reached);
}

int main(int argc, char** argv) {
    // The program finds its help through the settings file generated in the build tree,
    // as scripts/run has it; this must be set before anything reads settings.
    const QByteArray buildXdg = QFile::encodeName(
        QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/../../xdg"));
    qputenv("XDG_CONFIG_DIRS", buildXdg);
    QApplication app(argc, argv);
    prepareWindows();
    TstProgram test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_program.moc"
