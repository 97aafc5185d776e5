// The start window's ways on and out, and the authors window's closing picture.
#include "ClickLabel.h"
#include "Intro.h"
#include "ModalAnswerer.h"
#include "Recorders.h"
#include "UAbout.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Drives the start window and the authors window with synthetic clicks and key presses, and checks
// what closes, what opens and what result is reported. Each test builds its own TestServices and
// windows on the stack, so no test depends on another having run. Slots ending in _data supply the
// rows for the test of the same name. Where a modal window is involved, its ModalAnswerer has to
// exist before the call that opens it.
class TstIntro : public QObject {
    Q_OBJECT

private slots:
    void okOpensMainWindowThenEnds();
    void cancelEndsWithoutMainWindow_data();
    void cancelEndsWithoutMainWindow();
    void escapeDoesNotEnd();
    void startWindowAsDescribed();
    void smallPictureClosesAuthors();
    void keysOnTheClickedLabels_data();
    void keysOnTheClickedLabels();
};

void TstIntro::okOpensMainWindowThenEnds() {
    TestServices ts;
    TForm2 start(ts.services);
    QDialog main;
    main.setObjectName(QStringLiteral("Main_form"));
    start.setMainWindow(&main);
    start.show();
    QSignalSpy finished(&start, &QDialog::finished);
    bool startHidden = false;
    // Set up before the click, because the checks that follow it expect the main window to have
    // been both opened and closed by the time the click returns. The object name given above is
    // the one passed here.
    ModalAnswerer answer(
        [&](QWidget* w) {
            startHidden = !start.isVisible();
            // The start window is hidden by now but has not finished: it ends only after the main
            // window is closed by the reject below.
            QVERIFY(finished.isEmpty());
            static_cast<QDialog*>(w)->reject();
        },
        QStringLiteral("Main_form"));
    QTest::mouseClick(named<QLabel>(&start, "LbOk"), Qt::LeftButton);
    QVERIFY(answer.answered());
    QVERIFY(startHidden);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!start.isVisible());
}

void TstIntro::cancelEndsWithoutMainWindow_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("Отмена") << QStringLiteral("LbCancel");
    QTest::newRow("circled times sign") << QStringLiteral("Label7");
}

void TstIntro::cancelEndsWithoutMainWindow() {
    QFETCH(QString, label);
    TestServices ts;
    TForm2 start(ts.services);
    QDialog main;
    start.setMainWindow(&main);
    start.show();
    QSignalSpy finished(&start, &QDialog::finished);
    // This spy catches a main window that was opened and closed again, since finished comes on
    // closing; the isVisible check below covers one still open.
    QSignalSpy mainOpened(&main, &QDialog::finished);
    QTest::mouseClick(start.findChild<QLabel*>(label), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    // The first argument of the first emission is the dialog's result code. The size check above
    // guarantees there is one to read.
    QCOMPARE(finished.front().front().toInt(), int(QDialog::Rejected));
    QVERIFY(mainOpened.isEmpty());
    QVERIFY(!main.isVisible());
    QVERIFY(!start.isVisible());
}

void TstIntro::escapeDoesNotEnd() {
    TestServices ts;
    TForm2 start(ts.services);
    start.show();
    QSignalSpy finished(&start, &QDialog::finished);
    // A plain QDialog rejects itself on Escape, so this holds only while the start window handles
    // the key differently.
    QTest::keyClick(&start, Qt::Key_Escape);
    QVERIFY(finished.isEmpty());
    QVERIFY(start.isVisible());
}

void TstIntro::startWindowAsDescribed() {
    TestServices ts;
    TForm2 start(ts.services);
    QCOMPARE(start.windowTitle(), QStringLiteral("ТИМРА"));
    QCOMPARE(start.size(), QSize(262, 170));
    const Qt::WindowFlags flags = start.windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QCOMPARE(named<QLabel>(&start, "LbOk")->text(), QStringLiteral("√OK"));
    QCOMPARE(named<QLabel>(&start, "Label7")->text(), QStringLiteral("⊗"));
    // The signs are drawn in a font that has them.
    for (const char* name : {"LbOk", "Label7"}) {
        QLabel* l = named<QLabel>(&start, name);
        // One UTF-16 unit is a whole code point for both signs. For "√OK" only the root sign is
        // checked, not the letters.
        QVERIFY(QFontMetrics(l->font()).inFontUcs4(l->text().at(0).unicode()));
        QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(named<QLabel>(&start, "LbOk")->toolTip(), QStringLiteral("Продолжить работу"));
    QCOMPARE(named<QLabel>(&start, "LbCancel")->toolTip(), QStringLiteral("Выход из программы"));
    QVERIFY(named<QLabel>(&start, "Label7")->toolTip().isEmpty());
}

void TstIntro::smallPictureClosesAuthors() {
    TestServices ts;
    TF_Creators authors(ts.services);
    QCOMPARE(authors.windowTitle(), QStringLiteral("Авторы"));
    auto* picture = named<QLabel>(&authors, "Image2");
    QCOMPARE(picture->toolTip(), QStringLiteral("Молодцы !!!"));
    // exec blocks until the window closes, so the click on the picture has to come from inside its
    // event loop.
    ModalAnswerer answer([&](QWidget*) { QTest::mouseClick(picture, Qt::LeftButton); },
                         QStringLiteral("F_Creators"));
    authors.exec();
    QVERIFY(answer.answered());
    QVERIFY(!authors.isVisible());
}

void TstIntro::keysOnTheClickedLabels_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tabs"); // Tab presses after opening
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // the label whose click the key gives
    QTest::newRow("Enter on the first focus") << "Form2" << 0 << int(Qt::Key_Return) << "LbOk";
    QTest::newRow("Space on the first focus") << "Form2" << 0 << int(Qt::Key_Space) << "LbOk";
    QTest::newRow("Tab, then Enter") << "Form2" << 1 << int(Qt::Key_Return) << "LbCancel";
    QTest::newRow("authors window") << "F_Creators" << 0 << int(Qt::Key_Return) << "Image2";
}

// The start and authors windows work by keyboard alone: their clicked labels take the focus
// (the way on first) and answer Enter and Space as a click.
void TstIntro::keysOnTheClickedLabels() {
    QFETCH(QString, window);
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    TestServices ts;
    TForm2 start(ts.services);
    TF_Creators authors(ts.services);
    // The cast gives both branches a common type, as the two window classes do not convert to each
    // other.
    QDialog* w = window == QLatin1String("Form2") ? static_cast<QDialog*>(&start) : &authors;
    w->show();
    w->activateWindow();
    // Without an active window focusWidget may be null, and the Tab presses need a target.
    QVERIFY(waitFocusWindow(w));
    // The focus widget is asked for anew each time because Tab moves it: one press goes from LbOk
    // to LbCancel.
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* label = named<ClickLabel>(w, pressed.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), label);
    QSignalSpy clicked(label, &ClickLabel::clicked);
    QTest::keyClick(label, Qt::Key(key));
    // Exactly one: a key's press and release together must not count as two clicks.
    QCOMPARE(clicked.size(), 1);
}

WINDOW_TEST_MAIN(TstIntro)
#include "tst_intro.moc"
