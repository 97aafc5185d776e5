// The start window's ways on and out, and the authors window's closing picture.
#include "Intro.h"
#include "ModalAnswerer.h"
#include "Recorders.h"
#include "UAbout.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class TstIntro : public QObject {
    Q_OBJECT

private slots:
    void okOpensMainWindowThenEnds();
    void cancelEndsWithoutMainWindow_data();
    void cancelEndsWithoutMainWindow();
    void escapeDoesNotEnd();
    void startWindowAsDescribed();
    void smallPictureClosesAuthors();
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
    ModalAnswerer answer(
        [&](QWidget* w) {
            startHidden = !start.isVisible();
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
    QSignalSpy mainOpened(&main, &QDialog::finished);
    QTest::mouseClick(start.findChild<QLabel*>(label), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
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
    ModalAnswerer answer([&](QWidget*) { QTest::mouseClick(picture, Qt::LeftButton); },
                         QStringLiteral("F_Creators"));
    authors.exec();
    QVERIFY(answer.answered());
    QVERIFY(!authors.isVisible());
}

QTEST_MAIN(TstIntro)
#include "tst_intro.moc"
