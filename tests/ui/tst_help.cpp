// The help window and pop-ups on the real help file, and F1 and the help buttons in every
// window reaching their context numbers.
#include "HelpViewer.h"
#include "In_u.h"
#include "Intro.h"
#include "Main.h"
#include "ModalAnswerer.h"
#include "Out_U.h"
#include "Recorders.h"
#include "UAbout.h"
#include "err.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

QString builtHelpFile() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../../share/tcoder/Help/Help.hlp");
}

QString shownText(QTextBrowser* browser) {
    return browser->toPlainText().trimmed();
}

// Every window as start-up creates it, on recording services.
struct AllWindows {
    TestServices ts;
    TForm2 start{ts.services};
    TMain_form main{ts.services};
    TIn_form editor{ts.services};
    TError_form error{ts.services};
    TOut_form out{ts.services};
    TF_Creators authors{ts.services};

    QWidget* byName(const QString& name) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{&start, &main, &editor, &error, &out, &authors})
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
};

} // namespace

class TstHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTopicOfContext_data();
    void showsTopicOfContext();
    void contentsAndLinks();
    void popupAtPosition();
    void missingFileSaidPlainly_data();
    void missingFileSaidPlainly();
    void helpNextToModalWindow();
    void f1ReachesContext_data();
    void f1ReachesContext();
    void helpButtonsOpenTopic_data();
    void helpButtonsOpenTopic();
};

void TstHelp::initTestCase() {
    QVERIFY2(QFile::exists(builtHelpFile()), qPrintable(builtHelpFile()));
}

void TstHelp::showsTopicOfContext_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("heading");
    QTest::newRow("0") << 0 << QStringLiteral("Ошибка в наборе данных");
    QTest::newRow("10") << 10 << QStringLiteral("Заставка");
    QTest::newRow("12") << 12 << QStringLiteral("Авторы");
    QTest::newRow("20") << 20 << QStringLiteral("Основное окно");
    QTest::newRow("22") << 22 << QStringLiteral("Работа с данными");
    QTest::newRow("41") << 41 << QStringLiteral("Вывод результатов");
    QTest::newRow("51") << 51 << QStringLiteral("Сообщения о работе с файлами");
    QTest::newRow("52") << 52 << QStringLiteral("Ошибка кодирования");
}

void TstHelp::showsTopicOfContext() {
    QFETCH(int, context);
    QFETCH(QString, heading);
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showTopic(nullptr, context);
    QVERIFY(viewer.window() && viewer.window()->isVisible());
    QCOMPARE(viewer.currentTopic(), QString::number(context));
    const QString text = shownText(viewer.browser());
    QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
    QVERIFY(viewer.window()->windowTitle().contains(heading));
    // One topic, not the whole file.
    QVERIFY(!text.contains(QStringLiteral("Справка программы ТИМРА")));
}

void TstHelp::contentsAndLinks() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    viewer.showContents(nullptr);
    QVERIFY(shownText(viewer.browser()).startsWith(QStringLiteral("Справка программы ТИМРА")));
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("#41")));
    QCOMPARE(viewer.currentTopic(), QStringLiteral("41"));
    QVERIFY(clickChild(viewer.window(), QStringLiteral("HelpContents")));
    QCOMPARE(viewer.currentTopic(), QStringLiteral("contents"));
}

void TstHelp::popupAtPosition() {
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    QWidget host;
    host.show();
    viewer.showPopup(&host, 22, QPoint(100, 120));
    QFrame* popup = viewer.popup();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->frameGeometry().topLeft(), QPoint(100, 120));
    auto* text = popup->findChild<QTextBrowser*>();
    QVERIFY(shownText(text).startsWith(QStringLiteral("Работа с данными")));
    // A pop-up is not the help window.
    QVERIFY(!viewer.window());
    popup->close();
}

void TstHelp::missingFileSaidPlainly_data() {
    QTest::addColumn<bool>("popup");
    QTest::newRow("topic") << false;
    QTest::newRow("pop-up") << true;
}

void TstHelp::missingFileSaidPlainly() {
    QFETCH(bool, popup);
    const QString missing = QStringLiteral("/no/such/place/Help/Help.hlp");
    HelpViewer viewer;
    viewer.setHelpFile(missing);
    QWidget host;
    host.show();
    QTextBrowser* browser = nullptr;
    if (popup) {
        viewer.showPopup(&host, 20, QPoint(10, 10));
        browser = viewer.popup()->findChild<QTextBrowser*>();
    } else {
        viewer.showTopic(&host, 20);
        browser = viewer.browser();
    }
    const QString text = shownText(browser);
    QVERIFY2(text.contains(QStringLiteral("Не найден файл справки")), qPrintable(text));
    QVERIFY(text.contains(missing));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TstHelp::helpNextToModalWindow() {
    // Help asked for from a box over a modal window, as a message box's Help button does.
    HelpViewer viewer;
    viewer.setHelpFile(builtHelpFile());
    QDialog outer;
    outer.setObjectName(QStringLiteral("Outer"));
    QString parentWhileOpen;
    QWidget* parentAfterBox = nullptr;
    bool visibleAfterBox = false;
    ModalAnswerer onOuter(
        [&](QWidget* w) {
            auto* box = new QDialog(w);
            box->setObjectName(QStringLiteral("Box"));
            ModalAnswerer onBox(
                [&](QWidget* b) {
                    viewer.showTopic(b, 51);
                    parentWhileOpen = viewer.window()->parentWidget()->objectName();
                    static_cast<QDialog*>(b)->accept();
                },
                QStringLiteral("Box"));
            box->exec();
            delete box;
            parentAfterBox = viewer.window() ? viewer.window()->parentWidget() : nullptr;
            visibleAfterBox = viewer.window() && viewer.window()->isVisible();
            static_cast<QDialog*>(w)->accept();
        },
        QStringLiteral("Outer"));
    outer.exec();
    QVERIFY(onOuter.answered());
    // Parented to the modal box, so that it takes input beside it...
    QCOMPARE(parentWhileOpen, QStringLiteral("Box"));
    // ...and, once the box has gone, to the window below it, still open.
    QCOMPARE(parentAfterBox, &outer);
    QVERIFY(visibleAfterBox);
}

void TstHelp::f1ReachesContext_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus"); // empty: the window itself
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("fromFocus"); // the pop-up's corner is the focused control's

    QTest::newRow("start window") << "Form2"
                                  << "" << false << 10 << false;
    QTest::newRow("authors window") << "F_Creators"
                                    << "" << false << 12 << false;
    QTest::newRow("main window") << "Main_form"
                                 << "BBInpDta" << false << 20 << false;
    QTest::newRow("editor") << "In_form"
                            << "SpinEdit1" << true << 22 << false;
    QTest::newRow("editor help button") << "In_form"
                                        << "bbHelp" << true << 22 << true;
    QTest::newRow("result window") << "Out_form"
                                   << "BBClose" << true << 41 << false;
    QTest::newRow("error window") << "Error_form"
                                  << "BBOkey" << false << 52 << false;
}

void TstHelp::f1ReachesContext() {
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(bool, popup);
    QFETCH(int, context);
    QFETCH(bool, fromFocus);

    AllWindows all;
    HelpKeyFilter filter(all.ts.help);
    qApp->installEventFilter(&filter);
    QWidget* w = all.byName(window);
    QVERIFY(w);
    QWidget* target = focus.isEmpty() ? w : w->findChild<QWidget*>(focus);
    QVERIFY(target);
    w->move(40, 50);
    w->show();
    QTest::keyClick(target, Qt::Key_F1);
    QTest::keyClick(target, Qt::Key_F1, Qt::ShiftModifier);
    w->hide();

    QCOMPARE(all.ts.help.calls.size(), size_t(1));
    const HelpCall& call = all.ts.help.calls.front();
    QCOMPARE(call.kind, popup ? HelpCall::Popup : HelpCall::Topic);
    QCOMPARE(call.context, context);
    if (popup) {
        QWidget* corner = fromFocus ? target : w;
        QCOMPARE(call.globalPos, corner->mapToGlobal(QPoint(0, 0)));
    }
}

void TstHelp::helpButtonsOpenTopic_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("context");
    QTest::newRow("result window") << "Out_form"
                                   << "SBHelp" << 41;
    QTest::newRow("error window") << "Error_form"
                                  << "SBHelp" << 52;
    QTest::newRow("editor") << "In_form"
                            << "bbHelp" << 22;
}

void TstHelp::helpButtonsOpenTopic() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(int, context);
    AllWindows all;
    QWidget* w = all.byName(window);
    w->show();
    QVERIFY(clickChild(w, button));
    w->hide();
    QCOMPARE(all.ts.help.calls.size(), size_t(1));
    QCOMPARE(all.ts.help.calls.front().kind, HelpCall::Topic);
    QCOMPARE(all.ts.help.calls.front().context, context);
    QCOMPARE(all.ts.help.calls.front().from.data(), w);
}

QTEST_MAIN(TstHelp)
#include "tst_help.moc"
